// The FileData of an attachment as Access stores it: an 8-byte wrapper (how the content is
// stored, and its length once unwrapped), then the content, raw or deflate-compressed.
// The content itself starts with a small header (its own length, a flag and the file's
// extension) before the file's bytes.
#pragma once
#include "jet/format/bytes.h"
#include "jet/format/value.h"

namespace jet::format {

// The wrapper's first word: how the content after the 8 bytes is stored.
inline constexpr uint32_t kAttachmentRaw = 0;
inline constexpr uint32_t kAttachmentDeflated = 1;

// The plain bytes of the attached file. Throws DamagedFile when the wrapper, the
// compressed stream or the content header is inconsistent, and Unsupported for a
// storage flag other than raw or deflated.
Bytes decodeAttachmentData(ByteSpan stored);

}  // namespace jet::format
