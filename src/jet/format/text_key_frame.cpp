// The flag byte and descending form of a text key segment, and its length limit.
#include "jet/format/text_key_frame.h"

#include <stdexcept>
#include <string>

#include "jet/format/text_key.h"

namespace jet::format {

std::vector<uint8_t> frameTextKey(std::span<const uint8_t> text, bool descending,
                                  bool plainTerminatorWhenDescending) {
  std::vector<uint8_t> out;
  out.reserve(text.size() + 2);
  out.push_back(descending ? 0x80 : 0x7F);
  for (uint8_t b : text) out.push_back(descending ? static_cast<uint8_t>(~b) : b);
  if (descending && plainTerminatorWhenDescending) out.push_back(0x00);
  if (out.size() > kMaxTextKeyBytes)
    throw std::invalid_argument("text index key of " + std::to_string(out.size()) +
                                " bytes is longer than Access is known to write");
  return out;
}

}  // namespace jet::format
