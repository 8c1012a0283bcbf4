#pragma once

#include <QDialog>
#include <string_view>

#include "core/settings/accounts_file.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace postvane {

// The account dialog: the description, host, user name and password of one
// account, and below them how it signs in. Its caption and help context are
// set by each caller.
class TFAEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFAEdit(QWidget* owner = nullptr);

    // Shows the four texts of `account` (the password as asterisks) under
    // `caption`, with F1 opening the topic of `helpContext`, modally. On OK
    // the four texts are replaced by what the edits hold, each cut at a
    // character boundary to at most kMaxAccountText bytes and otherwise taken
    // as typed (empty texts and blanks included), and the result is true.
    // Cancel, Escape or the close box leave `account` untouched and give
    // false. The id and the port are neither shown nor changed. The sign-in
    // choice shows the account's method and, on OK, sets it.
    bool editAccount(Account& account, std::string_view caption, int helpContext);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* EdDesc;
    QLineEdit* EdHost;
    QLineEdit* EdUser;
    QLineEdit* EdPass;
    QPushButton* BOk;
    QPushButton* BCancel;
    // After the seed's controls, and after them in the tab order.
    QLabel* LabelSignIn;
    QComboBox* CBSignIn;  // one entry per SignInMethod, in its order
};

}  // namespace postvane
