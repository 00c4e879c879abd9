// Damaged media made from the small clean files the tests generate: files cut
// short, bytes flipped at seeded offsets, header fields at extreme values, and
// right content under the wrong extension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonvara::reliability {

using Bytes = std::vector<std::uint8_t>;

struct DamagedFile {
    std::string name;  // file name with the extension the player chooses the device by
    Bytes bytes;
};

// How much of each kind of damage a corpus holds.
struct CorpusSize {
    int evenCutsPerKind = 8;       // cuts spread over the whole file, besides those at structure landmarks
    int flipSeedsPerKind = 6;      // files with bytes flipped, one seed each
    int flipsPerFile = 8;          // bytes flipped in each of them
    int landmarkCutsPerKind = 16;  // cuts inside headers and indexes, at most
};

// Every damaged variant of `clean` (content of a `extension` file, such as
// "wav"). Deterministic: the same input gives the same files.
std::vector<DamagedFile> DamageFile(const Bytes& clean, const std::string& extension, const CorpusSize& size);

// MIDI files whose header or events hold values a reader must survive.
std::vector<DamagedFile> HostileMidiFiles();

// `clean`'s content named with each of `otherExtensions`.
std::vector<DamagedFile> UnderWrongExtensions(const Bytes& clean, const std::string& extension,
                                              const std::vector<std::string>& otherExtensions);

// Text, noise and a single byte, each named with every one of `extensions`.
std::vector<DamagedFile> NonMediaFiles(const std::vector<std::string>& extensions);

}  // namespace sonvara::reliability
