#pragma once

#include <QDialog>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/settings/item_list.h"
#include "gui/dialogs/text_prompt.h"

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace postvane {

// Buffer size of the domain prompt, and the bytes of a domain it holds.
inline constexpr std::size_t kDomainPromptBufferSize = 98;
inline constexpr std::size_t kMaxDomainPromptText = promptKeptBytes(kDomainPromptBufferSize);

// The dialog that edits one domain list (friendly or banned). Its buttons
// change the list at once; OK and Cancel only tell the caller whether to save.
class TFDomain : public QDialog {
    Q_OBJECT
public:
    // Shows `domains` (not owned; it must outlive the dialog), row i for entry i.
    explicit TFDomain(StringList& domains, QWidget* owner = nullptr);

    // Asks for a new entry and adds it at its sorted place, selected.
    void BAddClick();
    // Asks for a new text for the selected entry and moves it to its sorted
    // place, selected. Nothing without a selected row.
    void BEditClick();
    // Removes the selected entry without asking; the row that takes its place
    // (or the new last row) becomes selected. Nothing without a selected row.
    void BDeleteClick();

    QLabel* Label1;
    QListWidget* LBSites;
    QPushButton* BAdd;
    QPushButton* BEdit;
    QPushButton* BDelete;
    QPushButton* BOk;
    QPushButton* BCancel;

private:
    // Index of the selected row when it names an entry of the list, else -1.
    int selectedEntry() const;
    // Adds `text` to the list at its sorted place and shows it there, selected
    // and focused. Nothing when the list refuses it.
    void addEntry(std::string text);
    void selectRow(int row);

    StringList& domains_;
};

// Asks for a domain with `caption`, the domain prompt line and `helpContext`,
// starting from `text`. A confirmed text is trimmed of white space; when the
// list already holds it at another index than `editedIndex` (-1 when adding),
// the duplicate message is shown and the prompt opens again with the trimmed
// text. Returns true with the accepted entry in `text`; false when the user
// cancels (text as it was) or confirms an empty edit (text empty).
bool promptForDomain(std::string& text, const StringList& domains, std::string_view caption,
                     int helpContext, int editedIndex);

// Shows the domain dialog on `domains` with `caption` (core text) and help
// context `helpContext`. Returns true when it closed with OK. Changes made by
// its buttons stay either way; the list is not saved here.
bool runDomainDialog(StringList& domains, std::string_view caption, int helpContext,
                     QWidget* owner = nullptr);

}  // namespace postvane
