#include "ui/RefsWindows.h"
#include "ui/Gui.h"
#include "ui/ResultListView.h"
#include "ui/SearchWindowsText.h"

#include "lifecycle/Comparison.h"

#include <algorithm>

namespace {

// The state whose referrers `entry` lists: the open one, or the version compared with while its
// comparison is shown; null while it is not.
State* ListedVersion(Gui& gui, const WindowEntry& entry)
{
    if (!entry.otherVersion)
        return gui.state.get();
    return gui.shownChanges ? &gui.comparison->NewSide() : nullptr;
}

// One refs-to window; false when it was closed.
bool DrawRefsWindow(Gui& gui, const WindowEntry& entry)
{
    // The selection lives in the caller's storage under its ID scope, so each entry keeps its own.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID selectionKey = ImGui::GetID(entry.Name().c_str());
    int selected = gui.StoredSelection(selectionKey);

    State* listed = ListedVersion(gui, entry);
    const Result<std::vector<Ref>> result =
        listed ? listed->FindRefsTo(entry.path) : Result<std::vector<Ref>>::Pending();

    const float font = ImGui::GetFontSize();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Beside the list and the preview: title bar, paddings and the line of buttons.
    const float chrome =
        2 * (font + 2 * style.FramePadding.y) + 3 * style.WindowPadding.y + style.ItemSpacing.y;
    const float mainHeight = ImGui::GetMainViewport()->Size.y;
    const float openHeight = std::max(35 * font, std::min(ResultWindowHeight(chrome), mainHeight));
    const std::string title = RefsWindows::Title(gui, entry);
    SecondaryWindowLook look{title.c_str(), "Refs to", ImVec2(42 * font, openHeight),
                             ImVec2(42 * font, 35 * font)};
    look.besideMiddle = true;
    look.stagger = std::stoi(entry.windowId);
    look.flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings;
    bool open = true;
    const bool visible = gui.BeginSecondaryWindow(look, &open);
    // A close on a collapsed window counts too; otherwise the click would be lost.
    if (!visible || !open) {
        gui.EndSecondaryWindow();
        return open;
    }

    ImGui::AlignTextToFramePadding();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float height =
        avail.y - (font + style.WindowPadding.y + 2 * style.FramePadding.y) - style.ItemSpacing.y;
    const float listHeight = ResultListHeight(height);

    const bool done = result.status == ResultStatus::Done && result.value;
    bool selectionChanged = false;
    if (ImGui::BeginListBox("##Results", ImVec2(avail.x, listHeight))) {
        if (done) {
            if (selected == -1) {
                selected = 0;
                selectionChanged = true;
            }
            selectionChanged |= DrawResultRows(*result.value, selected, listed->GetWorkspace().get());
        }
        ImGui::EndListBox();
    }
    storage->SetInt(selectionKey, selected);

    const Ref* chosen = done ? RefAt(result, selected) : nullptr;
    DrawResultPreview(gui, chosen, selected, selectionChanged, ImVec2(avail.x, height - listHeight));

    ImGui::AlignTextToFramePadding();
    if (done)
        ImGui::TextUnformatted(ReferrerCount(result.value->size()).c_str());
    else if (result.status == ResultStatus::Pending)
        PendingSpinner();
    else
        ImGui::NewLine();
    if (!entry.otherVersion) {
        ApplyResultButtons(gui, DrawResultButtons(done, gui.mutedColor), chosen);
    } else {
        // The referrers are the other version's elements, which open in windows on that version.
        const char* why = gui.showTooltips ? "The main window shows the open version" : "";
        const ResultButtonPresses presses = DrawResultButtons(done, gui.mutedColor, "Show in main window",
                                                              ImGui::GetWindowContentRegionMax().x, why);
        if (presses.openWindow && chosen)
            gui.otherVersion.Open((*chosen)->path);
    }
    gui.EndSecondaryWindow();
    return true;
}

} // namespace

std::string RefsWindows::Title(const Gui& gui, const WindowEntry& entry)
{
    std::string title = entry.Name("Refs to ");
    if (entry.otherVersion && gui.comparison)
        title.insert(title.rfind("##"), " in " + gui.comparison->NewName());
    return title;
}

void RefsWindows::Draw(Gui& gui)
{
    // Those on the version compared with close with the comparison.
    if (!gui.comparison)
        entries.remove_if([](const WindowEntry& entry) { return entry.otherVersion; });
    int n = 1;
    for (auto it = entries.begin(); it != entries.end(); ++n) {
        ImGui::PushID(n);
        bool keep = DrawRefsWindow(gui, *it);
        ImGui::PopID();
        it = keep ? std::next(it) : entries.erase(it);
    }
}
