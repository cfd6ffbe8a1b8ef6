// Real files against themselves, written out again, and against a copy with a few edits made here.
#include "lifecycle/State.h"
#include "model/NodeText.h"
#include "model/Workspace.h"
#include "query/ModelCompare.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// An element that has a SHORT-NAME, with its path made of its own SHORT-NAME and those of its
// named ancestors, such as "/P/E".
struct Named
{
    std::string path;
    pugi::xml_node node;
};

// Walks the whole tree depth-first in document order, so parents come before their children in
// `named`; an element without a SHORT-NAME adds no step to the path it passes down, so two
// elements can end up with the same path.
void CollectNamed(pugi::xml_node parent, const std::string& path, std::vector<Named>& named)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        std::string childPath = path;
        if (pugi::xml_node name = ShortNameChild(child)) {
            childPath += "/" + std::string(name.text().get());
            named.push_back({childPath, child});
        }
        CollectNamed(child, childPath, named);
    }
}

// A text-only child that is a value of `element` (not its name, not what tells ECUC values apart).
pugi::xml_node ValueChild(pugi::xml_node element)
{
    // The first element child that is neither SHORT-NAME nor DEFINITION-REF, has no element
    // children and holds non-empty text; an empty element or a wrapper of elements is passed over,
    // and a null node, false where `valued` tests it, means none fits.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const std::string tag = child.name();
        if (child.type() == pugi::node_element && tag != "SHORT-NAME" && tag != "DEFINITION-REF" &&
            !child.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }) &&
            *child.text().get())
            return child;
    }
    return {};
}

// "kind path detail": the detail is a move's old path or a value's new text.
std::string Line(const std::string& kind, const std::string& path, const std::string& detail = "")
{
    // The trailing space stays even with no detail, and both the expected and the compared lines
    // are built here, so they agree on it.
    return kind + " " + path + " " + detail;
}

// A multiset, so the comparison's order does not matter but a change reported twice counts twice;
// a line that is not a move carries the new value, or nothing when there is none.
std::multiset<std::string> Compared(const std::string& oldFile, const std::string& newFile)
{
    auto oldState = OpenAndSettle(oldFile), newState = OpenAndSettle(newFile);
    std::multiset<std::string> lines;
    // A file that fails to load records a failure and yields no lines, which alone would pass the
    // checks that expect no change.
    if (!oldState->GetWorkspace() || !newState->GetWorkspace()) {
        ADD_FAILURE() << "not loaded: " << oldFile << " or " << newFile;
        return lines;
    }
    std::atomic<bool> stop{false};
    for (const ModelChange& change :
         CompareModels(*oldState->GetWorkspace(), *newState->GetWorkspace(), {}, stop))
        lines.insert(Line(ChangeKindName(change.kind), change.path,
                          change.kind == ChangeKind::Moved ? change.fromPath
                                                           : (change.newValue ? change.newValue : "")));
    return lines;
}

} // namespace

TEST(ModelCompareRealFiles, ItselfOrRewrittenIsNoChangeAndEachEditIsExactlyItsChange)
{
    const auto files = SharedArxmlFiles();
    if (files.empty())
        GTEST_SKIP() << "no real ARXML files beside the project";
    TempDir dir;
    size_t edited = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        pugi::xml_document document;
        if (!document.load_file(file.c_str()))
            continue; // not well-formed: the loading tests see to those
        const std::string same = dir.File("same.arxml"), editedFile = dir.File("edited.arxml");
        EXPECT_EQ(Compared(file.string(), file.string()), std::multiset<std::string>{}); // byte for byte
        ASSERT_TRUE(document.save_file(same.c_str(), "    "));                           // indented afresh
        EXPECT_EQ(Compared(file.string(), same), std::multiset<std::string>{});

        std::vector<Named> named;
        CollectNamed(document, "", named);
        // How many elements share each path; a path held by more than one element cannot single
        // out the one edited, so `usable` rejects it.
        std::map<std::string, int> count;
        for (const Named& element : named)
            ++count[element.path];
        std::vector<std::string> picked;
        // An element below a top package that its path finds alone, apart from those picked already.
        auto usable = [&](const Named& element) {
            // Counted once and with a second '/' after the first character: "/P/E" qualifies, the
            // top package "/P" does not.
            if (count[element.path] != 1 || element.path.find('/', 1) == std::string::npos)
                return false;
            for (const std::string& other : picked)
                if (IsUnderPath(element.path, other) || IsUnderPath(other, element.path))
                    return false;
            return true;
        };
        // The first usable element from index `from` on that also passes `also`, recorded so later
        // picks keep clear of it and of everything above or below it; the starts n/6, 2n/6 and so
        // on spread the edits across the document.
        auto pick = [&](size_t from, auto&& also) -> const Named* {
            for (size_t i = from; i < named.size(); ++i)
                if (usable(named[i]) && also(named[i])) {
                    picked.push_back(named[i].path);
                    return &named[i];
                }
            return nullptr;
        };
        auto any = [](const Named&) { return true; };
        // An element with a non-empty UUID is expected as a move to its new path; one without is
        // expected as removed at its old path and added at the new one.
        auto gone = [](const Named& e, const std::string& path) {
            return *e.node.attribute("UUID").value()
                       ? std::multiset<std::string>{Line("moved", path, e.path)}
                       : std::multiset<std::string>{Line("removed", e.path), Line("added", path)};
        };
        const size_t n = named.size();
        const Named* renamed = pick(n / 6, any);
        const Named* valued = pick(2 * n / 6, [](const Named& e) { return bool(ValueChild(e.node)); });
        const Named* copied = pick(3 * n / 6, any);
        const Named* removed = pick(4 * n / 6, any);
        const Named* moved = pick(5 * n / 6, any);
        // Moved beside another element of its parent's tag below another parent.
        auto movedTo = [&](const Named& beside) {
            // The parent path of `beside` with the moved element's last step: beside "/Q/X/Y" and
            // moved "/P/A/B" give "/Q/X/B".
            return beside.path.substr(0, beside.path.rfind('/')) + moved->path.substr(moved->path.rfind('/'));
        };
        // Searched from the start: under a different parent with the same tag, where the new path
        // is not one that already exists; null whenever `moved` is, so the check below covers
        // both.
        const Named* beside =
            moved ? pick(0,
                         [&](const Named& e) {
                             return e.node.parent() != moved->node.parent() &&
                                    std::string(e.node.parent().name()) == moved->node.parent().name() &&
                                    !count.count(movedTo(e));
                         })
                  : nullptr;
        if (!renamed || !valued || !copied || !removed || !beside)
            continue; // too small for five edits apart
        ++edited;

        std::multiset<std::string> expected;
        auto add = [&](const std::multiset<std::string>& lines) {
            expected.insert(lines.begin(), lines.end());
        };
        const std::string newName = std::string(ShortNameChild(renamed->node).text().get()) + "Renamed";
        // The path up to and including its last '/', then the new name: "/P/E" becomes
        // "/P/ERenamed".
        add(gone(*renamed, renamed->path.substr(0, renamed->path.rfind('/') + 1) + newName));
        ValueChild(valued->node).text().set("edited");
        add({Line("changed", valued->path, "edited")});
        // The copy goes right after its original, without a UUID and with a suffixed SHORT-NAME,
        // so its path is new; only the copy itself is expected, not its subtree.
        pugi::xml_node copy = copied->node.parent().insert_copy_after(copied->node, copied->node);
        copy.remove_attribute("UUID");
        ShortNameChild(copy).text().set((std::string(ShortNameChild(copy).text().get()) + "Added").c_str());
        add({Line("added", copied->path + "Added")});
        add({Line("removed", removed->path)});
        add(gone(*moved, movedTo(*beside)));
        // The edits that change the tree's shape last, once every node picked has been read.
        ShortNameChild(renamed->node).text().set(newName.c_str());
        removed->node.parent().remove_child(removed->node);
        beside->node.parent().append_move(moved->node);
        ASSERT_TRUE(document.save_file(editedFile.c_str(), "    "));
        EXPECT_EQ(Compared(file.string(), editedFile), expected);
    }
    // At least one file had to be large enough for all five edits, or no edited comparison ran.
    EXPECT_GT(edited, 0u);
}
