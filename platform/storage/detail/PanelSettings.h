// The size the user last left a file panel at, kept from one run to the
// next in a settings file of the platform's own beside the programs'
// settings: $XDG_CONFIG_HOME/zevrin/file-panel (~/.config when unset),
// one flattened message (code 'fpSz') with the floats "width" and
// "height", shared by every program on the platform as the desktop's
// other file dialogs share theirs. A file that cannot be read, or holds no
// usable size, counts as none. Any thread.

#pragma once

#include "platform/kernel/SupportDefs.h"

namespace zevrin::panel {

struct PanelSize {
    float width = 0;
    float height = 0;
};

// The stored size: false when there is none, or none that can be used
// (damaged, another kind of file, a size that is no number or not above
// zero).
bool LoadSize(PanelSize* size);
// Writes the size, whole or not at all, making the folder when needed.
status_t StoreSize(PanelSize size);

}
