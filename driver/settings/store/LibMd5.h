// MD5 message digest (RFC 1321), used to make the random printer id that
// names a printer's per-user registry key. Not a security measure: the id only
// has to differ between printers and between moments.
#pragma once

#include <cstddef>
#include <cstdint>

struct LibMd5Context {
  std::uint32_t state[4];
  std::uint64_t bytes;  // message length so far
  std::uint8_t block[64];
};

void LibMd5Init(LibMd5Context* context);
void LibMd5Update(LibMd5Context* context, const void* data, std::size_t size);
// Pads the message, writes the 16-byte digest and leaves the context spent.
void LibMd5Final(LibMd5Context* context, std::uint8_t digest[16]);
// The digest of one buffer.
void LibMd5Digest(const void* data, std::size_t size, std::uint8_t digest[16]);
