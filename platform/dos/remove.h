#pragma once
// Deleting a file (interrupt 21h function 41h).
#include <string>

namespace dos {

// Deletes a regular file; false when there is none, it is read-only (no write
// bit) or it cannot be deleted.
bool RemoveFile(const std::string& dosPath);

// Puts a regular file in the place of another in one step (the other, when
// there is one, is replaced, never lost halfway); both on one drive. False
// when from is no regular file or the rename fails.
bool ReplaceFile(const std::string& fromDosPath, const std::string& toDosPath);

}  // namespace dos
