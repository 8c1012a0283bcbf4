/*
 * Maps help contexts and requests to anchor names, unknown contexts sharing the Index request's
 * anchor.
 */
#include "core/desktop/help_topics.h"

namespace postvane {

// Renumbering a context constant changes its anchor: 1300 gives "context-1300".
std::string helpTopicAnchor(int helpContext) {
    switch (helpContext) {
        case kHelpContextMain:
        case kHelpContextSettings:
        case kHelpContextAbout:
            return "context-" + std::to_string(helpContext);
        default:
            return helpRequestAnchor(HelpRequest::Index);
    }
}

// A new enumerator would also get "help-on-help" here.
std::string helpRequestAnchor(HelpRequest request) {
    return request == HelpRequest::Index ? "index" : "help-on-help";
}

}  // namespace postvane
