// A program on the virtual desktop as a child process: the built player, or
// a program the player meets there, its sound appended to a capture file.
#pragma once

#include "poll_until.h"
#include "program_process.h"

#include <chrono>
#include <string>
#include <vector>

namespace sonvara::e2e {

using Clock = std::chrono::steady_clock;

using test_support::DescribeWaitStatus;
using test_support::PollUntil;
using test_support::ProgramProcess;

// `program` with the test's environment but its sound appended to `capturePath`
// (every loop and seek keeps its sound) and its standard output and error to
// `logPath`; the video sink is left to the player so that its window appears.
// `environment` ("NAME=value") goes on top.
test_support::ProgramLaunch DesktopLaunch(std::string program, std::vector<std::string> arguments,
                                          std::string capturePath, std::string logPath,
                                          const std::vector<std::string>& environment = {});

}  // namespace sonvara::e2e
