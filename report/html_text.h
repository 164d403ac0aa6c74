// Text put into a web page as text, never as markup: the clipboard's report
// (report/clipboard.h) and the study page (report/study_page.h) escape it
// by this one rule.
#pragma once

#include <string>
#include <string_view>

namespace report {

// `text` with & < > as &amp; &lt; &gt;: safe between tags (a question set
// called "A<B" shows as A<B).  Everything else, line ends included, stays.
std::string EscapeHtmlText(std::string_view text);

// As EscapeHtmlText, and " ' as &quot; &#39;: safe inside an attribute's
// quotes as well.
std::string EscapeHtmlAttribute(std::string_view text);

}  // namespace report
