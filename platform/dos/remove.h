#pragma once
// Deleting a file (interrupt 21h function 41h).
#include <string>

namespace dos {

// Deletes a regular file; false when there is none, it is read-only (no write
// bit) or it cannot be deleted.
bool RemoveFile(const std::string& dosPath);

}  // namespace dos
