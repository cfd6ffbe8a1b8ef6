/*
 * Keeps windows on elements of the compared version, each one named by a path and a running id.
 * Draw closes every window once the comparison is gone. Otherwise it looks each path up in the new
 * model of shownChanges on every frame, so a window shows a spinner while no result is shown and
 * an error line when that version lacks the path.
 */
#include "ui/OtherVersionWindows.h"
#include "ui/Gui.h"

#include "lifecycle/Comparison.h"
#include "model/Workspace.h"

void OtherVersionWindows::Open(std::string path)
{
    // The id is never reused, so the "##other" window id and the stagger stay distinct after
    // windows close.
    windows.push_back(Window{std::move(path), opened++});
}

void OtherVersionWindows::Draw(Gui& gui)
{
    if (!gui.comparison) {
        windows.clear();
        return;
    }
    const std::string version = gui.comparison->NewName();
    const float font = ImGui::GetFontSize();
    for (auto it = windows.begin(); it != windows.end();) {
        bool open = true;
        const std::string title = it->path + " in " + version + "##other" + std::to_string(it->id);
        SecondaryWindowLook look{title.c_str(), "Element", ImVec2(35 * font, 25 * font)};
        look.besideMiddle = true;
        look.stagger = it->id;
        look.flags = ImGuiWindowFlags_NoSavedSettings;
        if (gui.BeginSecondaryWindow(look, &open)) {
            std::optional<Workspace::Located> found;
            if (gui.shownChanges)
                found = gui.shownChanges->newModel->FindPath(it->path);
            if (found) {
                ImGui::PushID("other");
                gui.DrawTree(it->path, false, found->node, {});
                ImGui::PopID();
            } else if (gui.shownChanges) {
                ImGui::TextColored(gui.errorColor, "%s has no element at %s", version.c_str(),
                                   it->path.c_str());
            } else {
                PendingSpinner();
            }
        }
        gui.EndSecondaryWindow();
        // Closed windows are erased only after EndSecondaryWindow, which keeps Begin and End
        // paired.
        it = open ? std::next(it) : windows.erase(it);
    }
}
