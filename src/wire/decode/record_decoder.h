#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "wire/decode/decoder.h"

// Records arrive as a JSON object by field name or as a JSON array of the
// fields in declared order. Unknown keys are ignored; a required field must be
// there, an optional one may be absent or null, a defaulted one may be absent
// (or left off the end of the array) and keeps the value it started with.
namespace wire {

enum class Presence { Required, Optional, Defaulted };

template <class R>
struct Field {
  std::string_view name;
  Presence presence;
  lib::Result<void> (*decode_into)(R& record, const Json& value);
};

// How a record is named in errors: "struct SpawnArgs" and
// "struct SpawnArgs with 5 elements".
struct RecordNames {
  std::string_view expecting;
  std::string_view with_length;
};

template <class T>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
  using Record = R;
  using Type = M;
};

template <auto Member>
constexpr Field<typename MemberOf<decltype(Member)>::Record> field(std::string_view name,
                                                                   Presence presence = Presence::Required) {
  using Traits = MemberOf<decltype(Member)>;
  return {name, presence, [](typename Traits::Record& record, const Json& value) -> lib::Result<void> {
            auto decoded = Decoder<typename Traits::Type>::decode(value);
            if (!decoded) return decoded.error();
            record.*Member = std::move(decoded).value();
            return {};
          }};
}

// Decodes `value` into `record`, whose fields hold their defaults beforehand.
template <class R, std::size_t N>
lib::Result<R> decode_record(const Json& value, const RecordNames& names, R record,
                             const std::array<Field<R>, N>& fields) {
  if (value.is_object()) {
    std::array<bool, N> seen{};
    for (auto it = value.begin(); it != value.end(); ++it) {
      for (std::size_t i = 0; i < N; ++i) {
        if (it.key() != fields[i].name) continue;
        seen[i] = true;
        if (auto decoded = fields[i].decode_into(record, it.value()); !decoded) return decoded.error();
        break;
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && fields[i].presence == Presence::Required) return missing_field(fields[i].name);
    }
    return record;
  }
  if (value.is_array()) {
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= value.size()) {
        if (fields[i].presence == Presence::Defaulted) continue;
        return invalid_length(i, names.with_length);
      }
      if (auto decoded = fields[i].decode_into(record, value[i]); !decoded) return decoded.error();
    }
    if (value.size() > N) return invalid_length(value.size(), "fewer elements in array");
    return record;
  }
  return invalid_type(value, names.expecting);
}

}  // namespace wire
