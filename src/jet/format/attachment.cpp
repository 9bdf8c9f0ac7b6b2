#include "jet/format/attachment.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace jet::format {

namespace {

// The largest unwrapped length we are willing to inflate to. The wrapper states the
// length, so a damaged word must not make us allocate without bound; Access limits a
// database to 2 GB, so nothing genuine is larger.
constexpr uint32_t kMaxUnwrappedLength = 0x7FFFFFFFu;

// Inflates a zlib stream whose inflated length the wrapper states. A stream that would
// inflate to more than that is damaged; one that ends early gives what it holds.
Bytes inflateContent(ByteSpan compressed, uint32_t statedLength) {
  if (statedLength > kMaxUnwrappedLength) damaged("an attachment states an impossible length");
  if (compressed.size() > std::numeric_limits<uInt>::max())
    throw Error(ErrorKind::Unsupported, "an attachment is too large to inflate");
  Bytes out(statedLength);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw Error(ErrorKind::IoError, "the decompressor could not be started");
  zs.next_in = const_cast<Bytef*>(compressed.data());  // zlib never writes through next_in
  zs.avail_in = static_cast<uInt>(compressed.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&zs, Z_FINISH);
  size_t produced = zs.total_out;
  bool roomLeft = zs.avail_out > 0;
  inflateEnd(&zs);
  if (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && roomLeft)) {
    // A stream cut short (Z_BUF_ERROR with room left) still gives what it decoded;
    // a stream that fills the stated length and wants more is damaged (below).
    out.resize(produced);
    return out;
  }
  if (rc == Z_BUF_ERROR) damaged("an attachment inflates to more than its stated length");
  damaged("an attachment's compressed data is not a valid deflate stream");
}

}  // namespace

Bytes decodeAttachmentData(ByteSpan stored) {
  uint32_t storage = le32(stored, 0, "an attachment's wrapper");
  uint32_t statedLength = le32(stored, 4, "an attachment's wrapper");
  ByteSpan rest = stored.subspan(8);
  Bytes content;
  if (storage == kAttachmentDeflated)
    content = inflateContent(rest, statedLength);
  else if (storage == kAttachmentRaw)
    content.assign(rest.begin(), rest.end());
  else
    throw Error(ErrorKind::Unsupported, "an attachment is stored in an unknown way (flag " + std::to_string(storage) + ")");

  // The stated length bounds the content; bytes past it are padding.
  size_t end = std::min<size_t>(statedLength, content.size());
  uint32_t headerLength = le32(content, 0, "an attachment's content header");
  if (headerLength < 4 || headerLength > end) damaged("an attachment's content header has an impossible length");
  return Bytes(content.begin() + static_cast<std::ptrdiff_t>(headerLength),
               content.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace jet::format
