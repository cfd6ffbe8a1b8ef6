/*
 * Draws the parts shared by windows that list refs: the height arithmetic for list and preview,
 * the clipped selectable rows, a tree preview of the selected ref and two action buttons. A caller
 * draws rows inside an open list box and passes `selected` by reference; the returned change flag
 * becomes `openToRef` for DrawResultPreview, so the tree opens down to a newly chosen ref.
 * DrawResultButtons only reports presses, and ApplyResultButtons turns them into navigation for
 * the selected ref. Every helper reads the current font and style, so it must run inside a frame.
 */
#include "ui/ResultListView.h"

#include "ui/SearchWindowsText.h"

#include <algorithm>

namespace {
// A row whose text runs past the list's right edge shows all of it in a tooltip.
void TooltipIfCut(const std::string& label, bool hidesAfterHashes = true)
{
    if (!ImGui::IsItemHovered())
        return;
    // The GUI library shows a label up to its "##", the rest being its identity.
    const size_t shown = hidesAfterHashes ? std::min(label.find("##"), label.size()) : label.size();
    const char* end = label.c_str() + shown;
    const float textRight = ImGui::GetItemRectMin().x + ImGui::CalcTextSize(label.c_str(), end).x;
    // The content region's right edge is window-relative, so the window position is added to
    // compare it with the screen-space end of the text.
    if (textRight <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x)
        return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(label.c_str(), end);
    ImGui::EndTooltip();
}
// Draws `text` at `at` and returns where the next text starts.
ImVec2 DrawRun(ImDrawList* drawList, ImVec2 at, const std::string& text, ImU32 colour, ImU32 background = 0)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    // False keeps the text after any "##" in the measured width, matching AddText, which draws
    // every byte.
    const ImVec2 size = ImGui::CalcTextSize(begin, end, false);
    if (background)
        drawList->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), background);
    drawList->AddText(at, colour, begin, end);
    return ImVec2(at.x + size.x, at.y);
}
} // namespace

float ResultListHeight(float height)
{
    const float rows =
        kResultRowsShown * ImGui::GetTextLineHeightWithSpacing() + 2 * ImGui::GetStyle().FramePadding.y;
    // With a 20-pixel line and a 3-pixel frame padding, rows is 246; a height of 600 gives
    // max(200, min(246, 300)) = 246, while a height of 300 gives max(100, min(246, 150)) = 150, so
    // the preview keeps half.
    return std::max(height * 0.33333334f, std::min(rows, height * 0.5f));
}

float ResultWindowHeight(float chromeHeight)
{
    const float rows =
        kResultRowsShown * ImGui::GetTextLineHeightWithSpacing() + 2 * ImGui::GetStyle().FramePadding.y;
    // Twice the rows: one share for the list and an equal one for the preview.
    return 2 * rows + chromeHeight;
}

bool DrawResultRows(const std::vector<Ref>& refs, int& selected, const Workspace* workspace)
{
    bool changed = false;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(refs.size()), ImGui::GetTextLineHeightWithSpacing());
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const bool isSelected = selected == i;
            std::string label = ResultLabel(refs[i], i);
            if (workspace)
                label.insert(label.rfind("##"), "   [" + WorkspaceFileName(*workspace, refs[i]->node) + "]");
            // A click on the row already selected reports no change, so the preview is not opened
            // to the ref again.
            if (ImGui::Selectable(label.c_str(), isSelected) && !isSelected) {
                selected = i;
                changed = true;
            }
            TooltipIfCut(label);
            // Keyboard navigation in the list starts from the selected row.
            if (isSelected)
                ImGui::SetItemDefaultFocus();
        }
    }
    return changed;
}

bool DrawHitRows(const std::vector<Ref>& refs, int& selected,
                 const std::function<HitContext(size_t)>& contextOf, const ImVec4& muted,
                 const ImVec4& highlight, const Workspace* workspace)
{
    bool changed = false;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 mutedText = ImGui::GetColorU32(muted);
    const ImU32 matchBackground = ImGui::GetColorU32(highlight);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(refs.size()), ImGui::GetTextLineHeightWithSpacing());
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const bool isSelected = selected == i;
            // Taken before the selectable, so the runs are drawn over the row's own area.
            const ImVec2 start = ImGui::GetCursorScreenPos();
            ImGui::PushID(i);
            // The selectable has no visible text and is told apart by PushID(i); its text goes
            // through the draw list, so "##" and "%" in paths are never read as id markers or
            // format specifiers.
            if (ImGui::Selectable("##hit", isSelected) && !isSelected) {
                selected = i;
                changed = true;
            }
            ImGui::PopID();
            if (isSelected)
                ImGui::SetItemDefaultFocus();
            // Drawn verbatim: paths and document text may hold "##" or "%".
            std::string label = refs[i]->path + " : " + NodeDisplayName(refs[i]->node);
            if (workspace)
                label += "   [" + WorkspaceFileName(*workspace, refs[i]->node) + "]";
            const HitContext context = contextOf(i);
            ImVec2 at = DrawRun(drawList, start, label + "   ", text);
            at = DrawRun(drawList, at, context.before, mutedText);
            at = DrawRun(drawList, at, context.match, text, matchBackground);
            at = DrawRun(drawList, at, context.after, mutedText);
            // False: here the label holds no id part, so the tooltip shows its every byte.
            TooltipIfCut(label + "   " + context.before + context.match + context.after, false);
        }
    }
    return changed;
}

void DrawResultPreview(Gui& gui, const Ref* ref, int selected, bool openToRef, ImVec2 size)
{
    ImGui::BeginChild("ScrollingRegion", size, true, ImGuiWindowFlags_HorizontalScrollbar);
    if (ref) {
        const Ref::Internal& hit = **ref;
        // The state's id and the selection index scope the preview tree, so each selected ref in
        // each document keeps its own open rows.
        ImGui::PushID(static_cast<int>(gui.state->id));
        ImGui::PushID(selected);
        // Without openToRef an empty trail is passed, and the tree is drawn without being forced
        // open.
        gui.DrawTree(hit.path, false, hit.element, openToRef ? hit.trail.Items() : std::vector<TreeItem>());
        ImGui::PopID();
        ImGui::PopID();
    }
    ImGui::EndChild();
}

namespace {
// A button drawn muted and inert unless `enabled`.
bool ResultButton(const char* label, bool enabled, const ImVec4& mutedColor)
{
    if (enabled)
        return ImGui::Button(label);
    // Muted by the text colour alone, not dimmed again.
    ImGui::PushStyleColor(ImGuiCol_Text, mutedColor);
    // BeginDisabled would otherwise dim the text a second time through DisabledAlpha.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled();
    ImGui::Button(label);
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    return false;
}
} // namespace

ResultButtonPresses DrawResultButtons(bool enabled, const ImVec4& mutedColor, const char* revealLabel,
                                      float rightEdge, const char* revealDisabledWhy)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* openLabel = "Open in new window";
    // Two label widths, frame padding on both sides of each button and one spacing between them.
    const float width = ImGui::CalcTextSize(openLabel).x + ImGui::CalcTextSize(revealLabel).x +
                        4 * style.FramePadding.x + style.ItemSpacing.x;
    // The absolute position puts the pair so that the second button ends at rightEdge.
    ImGui::SameLine(rightEdge - width);
    ResultButtonPresses presses;
    presses.openWindow = ResultButton(openLabel, enabled, mutedColor);
    ImGui::SameLine();
    // Any revealDisabledWhy, even an empty one, makes the second button inert.
    presses.showInMain = ResultButton(revealLabel, enabled && !revealDisabledWhy, mutedColor);
    // A disabled item reports no hover without AllowWhenDisabled, and the explanation would never
    // show.
    if (revealDisabledWhy && *revealDisabledWhy && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", revealDisabledWhy);
    return presses;
}

void ApplyResultButtons(Gui& gui, const ResultButtonPresses& presses, const Ref* selected)
{
    if (!selected)
        return;
    if (presses.openWindow)
        gui.navigation.OpenElementWindow((*selected)->path);
    if (presses.showInMain)
        gui.navigation.GoTo((*selected)->trail, (*selected)->path);
}
