// The system's code calls mciSendCommandA through winmm's import pointer; this
// pointer of the same name sends those calls to the recorder instead.
#include "mci_recorder.h"

using MciSendCommandFunction = MCIERROR(WINAPI*)(MCIDEVICEID, UINT, DWORD_PTR, DWORD_PTR);

extern "C" {
extern const MciSendCommandFunction recorderImportPointer __asm__("__imp__mciSendCommandA@16");
const MciSendCommandFunction recorderImportPointer = &mciSendCommandA;
}
