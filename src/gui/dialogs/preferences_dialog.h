#pragma once

#include <QDialog>
#include <QWidget>

#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"
#include "core/settings/secret_source.h"

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace postvane {

class NetContext;

// Which half of an up-down control was pressed.
enum class UpDownButton { Up, Down };

// An up-down control standing on its own beside an edit: two arrow buttons
// (the Up and Down keys work the same while it has the focus) that move a
// position by the increment within minimum..maximum, without wrapping, and
// report every press through clicked(), at the ends of the range too. It
// writes nothing into any edit: whoever listens decides what a press does.
class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(int minimum, int maximum, int increment, QWidget* parent = nullptr);

    int position() const { return position_; }
    // Sets the position, kept within minimum..maximum.
    void setPosition(int position);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int increment() const { return increment_; }

    // Presses one half, as a click on it does.
    void press(UpDownButton button);

    QToolButton* UpButton;
    QToolButton* DownButton;

signals:
    void clicked(postvane::UpDownButton button);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int minimum_;
    int maximum_;
    int increment_;
    int position_;
};

// The preferences dialog: the list of accounts on one page, the general
// options on the other. It works on the live settings: Add, Edit, Delete
// and the up-down buttons change them at once, whatever the dialog's end;
// the check boxes and the typed numbers only on OK.
class TFOptions : public QDialog {
    Q_OBJECT
public:
    // Works on `settings`, which must outlive the dialog. Fills the account
    // list (FormCreate). With `extensions` (which must outlive it too), Add
    // and Edit also keep where each account's password comes from there, at
    // once like the accounts themselves; an account that stays with the
    // stored password adds nothing to it.
    explicit TFOptions(Settings& settings, QWidget* owner = nullptr,
                       ExtensionStore* extensions = nullptr);

    // Shows the options of the settings, modally, with F1 opening the topic
    // of help context 1300. On OK copies the two check boxes and the two
    // typed numbers into the settings (each number read with TextToInt and
    // narrowed to 16 bits, two's complement) and returns true; Cancel,
    // Escape or the close box copy nothing back and give false. Changes the
    // account buttons and up-down buttons made stay in either case. The
    // caller saves the accounts file after true.
    bool runOptionsDialog();

    // The session whose held OAuth access tokens the account dialog's Sign
    // in adds to (TFAEdit::setSessionContext); none by default.
    void setSessionContext(NetContext* session) { session_ = session; }

    // Switches the account list to full-row selection and fills it with one
    // row per account, in list order.
    void FormCreate();
    // Adds an account after the selected one (at 0 in an empty list) through
    // the account dialog; the new account becomes current and selected.
    void BAddClick();
    // Edits the selected account (the first when none is selected) through
    // the account dialog; nothing happens without accounts.
    void BEditClick();
    // Deletes the selected account (the first when none is selected) without
    // asking, with its group of the extension store (removeAccount); the one
    // that takes its place, or the new last one, becomes current and
    // selected. When its password came from the keyring, it then asks
    // whether its keyring item goes too (offerKeyringRemoval).
    void BDeleteClick();
    // displayLines and maxMessages move by exactly 1 per press (16 and 32
    // bits, wrapping), whatever the controls' positions, and the edits show
    // the new values.
    void UpDownLinesClick(UpDownButton button);
    void UpDownMaxMsgClick(UpDownButton button);

    QWidget* Panel1;
    QPushButton* BOk;
    QPushButton* BCancel;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QGroupBox* GroupBox1;
    QTreeWidget* LVAcc;
    QPushButton* BAdd;
    QPushButton* BEdit;
    QPushButton* BDelete;
    QWidget* TabSheet2;
    QGroupBox* GroupBox2;
    QCheckBox* CBAbout;
    QLabel* Label1;
    QLineEdit* EdLines;
    UpDown* UpDownLines;
    QLabel* Label2;
    QLineEdit* EdMaxMsg;
    UpDown* UpDownMaxMsg;
    QCheckBox* CBApop;

private:
    // The two pages: the account list with its buttons, and the general
    // options.
    void makeAccountsPage();
    void makeGeneralPage();
    // Index of the selected row of LVAcc, or 0 when none is selected.
    int selectedIndex() const;
    // Selects the row at `index` and gives LVAcc the focus.
    void selectRow(int index);

    // Asks whether the keyring item of `removed`, an account deleted while
    // its password came from the keyring, goes too; removes it on Yes
    // (removeAccountSecret), and says so in a box when the keyring fails.
    void offerKeyringRemoval(const Account& removed);

    // The store the accounts' settings go to: the one given, or one of the
    // dialog's own when none was.
    ExtensionStore& store();

    Settings& settings_;
    NetContext* session_ = nullptr;
    ExtensionStore* extensions_;
    ExtensionStore ownStore_;
};

}  // namespace postvane
