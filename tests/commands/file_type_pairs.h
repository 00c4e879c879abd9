// The open-file dialog's file types as a user reads them: each type's
// description and pattern, and the order of the six for each kind that comes first.
#pragma once

#include <string>
#include <vector>

namespace sonvara::test {

struct FileTypePair {
    std::string description;
    std::string pattern;
    bool operator==(const FileTypePair&) const = default;
};

inline const FileTypePair kMidiPair{"Midi Files (*.mid)", "*.mid"};
inline const FileTypePair kMpegPair{"Mpeg Files (*.mpeg)", "*.mpeg"};
inline const FileTypePair kMpgPair{"Mpg Files (*.mpg)", "*.mpg"};
inline const FileTypePair kWavePair{"Wave Files (*.wav)", "*.wav"};
inline const FileTypePair kAviPair{"Avi Files (*.avi)", "*.avi"};
inline const FileTypePair kAllPair{"All Files (*.*)", "*.*"};

inline const std::vector<FileTypePair> kMidiFirstOrder{kMidiPair, kMpegPair, kMpgPair, kWavePair, kAviPair, kAllPair};
inline const std::vector<FileTypePair> kWaveFirstOrder{kWavePair, kMpegPair, kMpgPair, kMidiPair, kAviPair, kAllPair};
inline const std::vector<FileTypePair> kMpgFirstOrder{kMpgPair, kMpegPair, kAviPair, kMidiPair, kWavePair, kAllPair};
inline const std::vector<FileTypePair> kMpegFirstOrder{kMpegPair, kMpgPair, kAviPair, kMidiPair, kWavePair, kAllPair};
inline const std::vector<FileTypePair> kAviFirstOrder{kAviPair, kMpgPair, kMpegPair, kMidiPair, kWavePair, kAllPair};

}  // namespace sonvara::test
