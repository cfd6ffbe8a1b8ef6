#pragma once

#include "ui/NavigationRequests.h"

#include <list>

class Gui;

// The refs-to windows: each lists the referrers of one element, with a preview, until closed. Those
// on the version compared with list that version's referrers, and close with the comparison.
class RefsWindows
{
public:
    std::list<WindowEntry> entries; // in the order they were opened

    // Draws every open window; a window closed by the user is dropped.
    void Draw(Gui& gui);
    // The GUI library's name of the window of `entry`.
    static std::string Title(const Gui& gui, const WindowEntry& entry);
};
