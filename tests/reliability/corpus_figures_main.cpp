// Writes a damaged-media corpus and runs it through the real device, printing
// the figures: files tried, opened, failed cleanly, crashes, hangs, the
// slowest command.
//   sonvara_corpus <work directory> [scale] [parallel]
// `scale` multiplies the cuts and flips of the test's corpus (default 4).
#include "corpus.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <thread>

int main(int argc, char** argv)
{
    using namespace sonvara::reliability;
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " <work directory> [scale] [parallel]\n";
        return kUsageExitCode;
    }
    constexpr int kDefaultScale = 4;
    const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultScale;
    const int parallel = argc > 3 ? std::max(1, std::atoi(argv[3]))
                                  : std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2);
    const auto files = WriteCorpus(argv[1], ScaledCorpusSize(scale));
    const CorpusRun run = RunCorpus(SONVARA_CORPUS_RUNNER, files, parallel);
    PrintFigures(std::cout, run.figures);
    PrintFaults(std::cout, run);
    const auto& f = run.figures;
    return f.crashes + f.hangs + f.violations == 0 ? 0 : 1;
}
