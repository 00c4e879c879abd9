/*
 * Builds the launch description for a child program whose audio goes, converted to the capture
 * format, to an inherited descriptor, while both output streams share one log.
 */
#include "player_process.h"

#include "sound_capture.h"

namespace sonvara::e2e {

test_support::ProgramLaunch DesktopLaunch(std::string program, std::vector<std::string> arguments,
                                          std::string capturePath, std::string logPath,
                                          const std::vector<std::string>& environment)
{
    test_support::ProgramLaunch launch;
    launch.program = std::move(program);
    launch.arguments = std::move(arguments);
    // With sync=true the sink consumes sound at playing pace, not as fast as it is decoded.
    launch.environment = {"SONVARA_AUDIO_SINK=" +
                          CaptureConversion("fdsink sync=true fd=" + std::to_string(test_support::kCaptureDescriptor))};
    launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
    launch.unset = {"SONVARA_VIDEO_SINK"};
    // The copy must precede the move below, which may leave `logPath` empty.
    launch.outputPath = logPath;
    launch.errorPath = std::move(logPath);
    launch.capturePath = std::move(capturePath);
    return launch;
}

}  // namespace sonvara::e2e
