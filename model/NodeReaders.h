#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <cstring>

// Two ways to read the fields of a parsed node, for walks over every node of a large document.
// pugixml's accessors are calls into the library, which cannot be inlined and cost a call per
// field on tens of millions of nodes; `DirectNodeReader` reads the fields where the parser put
// them, in the library's compact node records, the layout this program builds it with. Use it only
// when `DirectNodeReaderFits()` says its picture of a node matches the linked library;
// `LibraryNodeReader` always works.
using NodeHandle = pugi::xml_node_struct*; // null for no node

struct LibraryNodeReader
{
    static pugi::xml_node_type Type(NodeHandle node) { return pugi::xml_node(node).type(); }
    static const char* Name(NodeHandle node) { return pugi::xml_node(node).name(); }
    static const char* Value(NodeHandle node) { return pugi::xml_node(node).value(); }
    static NodeHandle FirstChild(NodeHandle node)
    {
        return pugi::xml_node(node).first_child().internal_object();
    }
    static NodeHandle NextSibling(NodeHandle node)
    {
        return pugi::xml_node(node).next_sibling().internal_object();
    }
    static bool HasAttributes(NodeHandle node) { return bool(pugi::xml_node(node).first_attribute()); }
};

struct DirectNodeReader
{
    // pugixml's compact node record: 12 bytes of one-byte links, decoded here as the library does.
    // A link the record cannot hold (code 255) is kept in the document's own table: those few
    // are asked of the library.
    struct Fields
    {
        uint8_t pageMarker; // 4-byte steps back to the marker that leads to the memory page
        uint8_t flags;      // the node type in the low bits
        uint16_t textBase;  // the 128-byte step of the name and value from the page's first text
        uint8_t name;
        uint8_t value;
        uint8_t parent[2];
        uint8_t firstChild; // the links below count 4-byte steps from the link's own 4 bytes
        uint8_t previousSiblingCyclic;
        uint8_t nextSibling;
        uint8_t firstAttribute;
    };
    static constexpr uint8_t kNone = 0;
    static constexpr uint8_t kElsewhere = 255;

    static const Fields& Of(NodeHandle node) { return *reinterpret_cast<const Fields*>(node); }
    static pugi::xml_node_type Type(NodeHandle node) { return pugi::xml_node_type(Of(node).flags & 15); }
    static const char* Name(NodeHandle node)
    {
        const uint8_t code = Of(node).name;
        return code == kElsewhere ? LibraryNodeReader::Name(node) : Text(node, code);
    }
    static const char* Value(NodeHandle node)
    {
        const uint8_t code = Of(node).value;
        return code == kElsewhere ? LibraryNodeReader::Value(node) : Text(node, code);
    }
    static NodeHandle FirstChild(NodeHandle node)
    {
        const uint8_t code = Of(node).firstChild;
        return code == kElsewhere ? LibraryNodeReader::FirstChild(node) : Link(&Of(node).firstChild, code);
    }
    static NodeHandle NextSibling(NodeHandle node)
    {
        const uint8_t code = Of(node).nextSibling;
        return code == kElsewhere ? LibraryNodeReader::NextSibling(node) : Link(&Of(node).nextSibling, code);
    }
    static bool HasAttributes(NodeHandle node) { return Of(node).firstAttribute != kNone; }

private:
    static NodeHandle Link(const uint8_t* field, uint8_t code)
    {
        if (code == kNone)
            return nullptr;
        const uintptr_t base = reinterpret_cast<uintptr_t>(field) & ~uintptr_t(3);
        return reinterpret_cast<NodeHandle>(base + uintptr_t(code - 1) * 4);
    }
    // The page's first text, found through the marker the node points back to, which holds its
    // distance from the start of the page; the text pointer is the page header's sixth field.
    static const char* Text(NodeHandle node, uint8_t code)
    {
        if (code == kNone)
            return "";
        const char* marker = reinterpret_cast<const char*>(node) - size_t(Of(node).pageMarker) * 4;
        uint32_t pageOffset;
        std::memcpy(&pageOffset, marker, sizeof pageOffset);
        const char* page = marker - pageOffset;
        const char* firstText;
        std::memcpy(&firstText, page + 5 * sizeof(void*), sizeof firstText);
        return firstText + ((size_t(Of(node).textBase) - 1) << 7) + (code - 1);
    }
};

// Whether DirectNodeReader reads what pugixml's accessors answer, checked once per process on a
// small document with every kind of node the walks meet.
bool DirectNodeReaderFits();
