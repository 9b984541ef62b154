#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The XML text of a saved state, checked before the framework's parser sees
// it. That parser recurses once per level of nesting and once per entity it
// expands (a document type declaration can define an entity through itself),
// and never returns from a processing instruction followed by text inside an
// element. A state this processor saved is a small subset of XML: an optional
// declaration, one element with attributes and child elements two levels
// deep. This walks the text as a flat sequence of tokens, without recursing,
// and refuses what lies outside a generous reading of that subset.
namespace SavedStateText
{
// Deeper than any state of ours (two levels) by far, and shallow enough for
// the parser's recursion on any stack.
constexpr int deepestNesting = 32;

// Ok for text the parser can be trusted with; otherwise the reason, for a
// message. Comments and CDATA sections are allowed; a document type
// declaration, a processing instruction other than the opening declaration,
// an entity other than XML's five and character references to characters XML
// allows, markup inside an attribute value, more than one root element,
// nesting past deepestNesting and text that is not well-formed UTF-8 are not.
juce::Result check (const char* text, std::size_t length);

} // namespace SavedStateText
