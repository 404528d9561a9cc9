#pragma once
// The text content of every node an XPath expression selects in an XML text, in document order.
// A text that does not parse is a test failure and selects nothing. Needs libxml2.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

namespace sba::test {

inline std::vector<std::string> XPathTexts(const std::string& xml, const std::string& path) {
    std::vector<std::string> found;
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "out.xml", nullptr, XML_PARSE_NONET);
    EXPECT_TRUE(doc) << xml;
    if (!doc) return found;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context);
    if (result && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            found.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            xmlFree(text);
        }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return found;
}

}  // namespace sba::test
