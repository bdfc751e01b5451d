#pragma once
// The console keyboard.

namespace dos {

// Waits for a key. At a terminal one key press ends the wait (the key is not
// echoed); otherwise a line of input, or the end of the input, does. Returns
// the key's character, or -1 at the end of the input.
int WaitKey();

}  // namespace dos
