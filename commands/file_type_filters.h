// The open-file dialog's lists of file types, one per loaded kind: the kind
// that is loaded comes first, and the dialog opens with the first pair active.
#pragma once

#include "cstring.h"

inline constexpr const char kMidiFirstFilter[] =
    "Midi Files (*.mid)|*.mid|Mpeg Files (*.mpeg)|*.mpeg|Mpg Files (*.mpg)|*.mpg|Wave Files (*.wav)|*.wav|Avi Files (*.avi)|*.avi|All Files (*.*)|*.*||";
inline constexpr const char kWaveFirstFilter[] =
    "Wave Files (*.wav)|*.wav|Mpeg Files (*.mpeg)|*.mpeg|Mpg Files (*.mpg)|*.mpg|Midi Files (*.mid)|*.mid|Avi Files (*.avi)|*.avi|All Files (*.*)|*.*||";
inline constexpr const char kMpgFirstFilter[] =
    "Mpg Files (*.mpg)|*.mpg|Mpeg Files (*.mpeg)|*.mpeg|Avi Files (*.avi)|*.avi|Midi Files (*.mid)|*.mid|Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||";
inline constexpr const char kMpegFirstFilter[] =
    "Mpeg Files (*.mpeg)|*.mpeg|Mpg Files (*.mpg)|*.mpg|Avi Files (*.avi)|*.avi|Midi Files (*.mid)|*.mid|Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||";
inline constexpr const char kAviFirstFilter[] =
    "Avi Files (*.avi)|*.avi|Mpg Files (*.mpg)|*.mpg|Mpeg Files (*.mpeg)|*.mpeg|Midi Files (*.mid)|*.mid|Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||";

// The list for a title label's text: the first type marker found in the
// upper-cased text decides, in the order .AVI, .MPEG, .MPG, .WAV; MIDI otherwise.
LPCSTR FilterListForTitle(CString title);
