// The bridge from a BFont to the glyphs of its face at its size, for the
// painter. Internal to the platform; any thread.

#pragma once

#include "platform/interface/Font.h"

#include <memory>

namespace zevrin {

namespace text {
    class Strike;
}

class FontAccess {
public:
    // The font's face at its size, or null when it has no glyphs (no font
    // file found, size 0).
    static std::shared_ptr<text::Strike> StrikeFor(const BFont& font);
};

} // namespace zevrin
