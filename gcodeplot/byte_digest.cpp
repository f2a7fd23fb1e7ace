// FNV-1a of 64 bits over a file's bytes, and its text form.
#include "byte_digest.h"

#include <cinttypes>
#include <cstdio>

// Folds bytes into a running digest and turns a digest into text and back. The state so far goes
// in and the new state comes out, so a file added in pieces gives the same digest as one added
// whole.
byte_digest add_bytes(byte_digest digest, std::string_view bytes) {
  constexpr std::uint64_t prime = 0x100000001b3U;
  for (const char c : bytes) {
    digest.fnv1a = (digest.fnv1a ^ static_cast<unsigned char>(c)) * prime;
  }
  digest.bytes += bytes.size();
  return digest;
}

std::string digest_text(const byte_digest& digest) {
  char text[64];
  std::snprintf(text, sizeof text, "fnv1a64:%016" PRIx64 " bytes:%" PRIu64, digest.fnv1a,
                digest.bytes);
  return text;
}

std::optional<byte_digest> read_digest_text(std::string_view text) {
  const std::string whole(text);
  byte_digest digest;
  int used = 0;
  // %n is not among the 2 counted fields; it gives the characters used, so text after the byte
  // count is refused.
  if (std::sscanf(whole.c_str(), "fnv1a64:%16" SCNx64 " bytes:%" SCNu64 "%n", &digest.fnv1a,
                  &digest.bytes, &used) != 2 ||
      static_cast<std::size_t>(used) != whole.size()) {
    return std::nullopt;
  }
  return digest;
}
