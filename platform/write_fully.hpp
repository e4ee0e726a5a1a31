#pragma once
// Writing every byte of a text to a descriptor: a short write goes on with the rest, an
// interrupted one is tried again, and a descriptor that cannot take more just now (a non-blocking
// terminal or pipe) is waited for with poll(), but never for longer than `stall_ms` without a
// byte getting through.
#include <sys/types.h>

#include <string_view>

namespace tardex {

// How long a sysop's terminal may take no output before the door stops waiting for it.
constexpr int kConsoleStallMs = 5000;

// False (errno set; ETIMEDOUT for a stall) when not every byte could be written.
bool WriteFully(int fd, std::string_view bytes, int stall_ms);

// The same at `offset` of a file, leaving its position where it was (a record among others).
bool WriteFullyAt(int fd, off_t offset, std::string_view bytes);

}  // namespace tardex
