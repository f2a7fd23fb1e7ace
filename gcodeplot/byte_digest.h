// A digest of a file's bytes, so that a resumption can tell that its
// program is the one the stopped run drew: FNV-1a of 64 bits and the byte
// count. It catches any change an editor, a copy or a new export makes;
// it is no defence against a file made on purpose to collide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct byte_digest {
  std::uint64_t fnv1a = 0xcbf29ce484222325U;  // the offset basis: no bytes yet
  std::uint64_t bytes = 0;

  bool operator==(const byte_digest&) const = default;
};

// The digest of the bytes so far followed by these.
byte_digest add_bytes(byte_digest digest, std::string_view bytes);

// "fnv1a64:cbf29ce484222325 bytes:0", and back.
std::string digest_text(const byte_digest& digest);
std::optional<byte_digest> read_digest_text(std::string_view text);
