// While the player's medium with a picture plays, the display stays on: no
// screen saver, no blanking. Sound alone lets the display sleep.
#pragma once

// Asks the system for what the device does now; called whenever the dialog
// has handled something that can change that.
void KeepDisplayOnWhileVideoPlays();
// The dialog has ended: the display may sleep again.
void LetDisplaySleep();
