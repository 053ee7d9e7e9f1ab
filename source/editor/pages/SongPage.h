// The SONG page: the pattern chain and the current song, the song number, song mode and the clear buttons.
#pragma once

#include "editor/pages/Page.h"

namespace trvui
{
class SongPage : public Page
{
public:
    explicit SongPage (Ctx& ctx);
};
} // namespace trvui
