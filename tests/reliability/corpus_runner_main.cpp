// Runs the contract sequence on one file and reports it on standard output,
// for the corpus run that starts one of these per file:
//   RESULT opened=<0|1> length=<ms> ending=<none|length|stopped> slowest=<ms> command=<name>
//   VIOLATION <what broke the contract>
// Exit status 0 when the contract held, kViolationExitCode when it did not.
#include "contract_sequence.h"
#include "corpus.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace sonvara::reliability;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <media file>\n", argv[0]);
        return kUsageExitCode;
    }
    const SequenceResult result = RunContractSequence(argv[1]);
    std::printf("%s\n", FormatResultLine(result).c_str());
    for (const auto& violation : result.violations) {
        std::printf("VIOLATION %s\n", violation.c_str());
    }
    std::fflush(stdout);
    return result.violations.empty() ? 0 : kViolationExitCode;
}
