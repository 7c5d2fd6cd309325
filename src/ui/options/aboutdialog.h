#pragma once
// About box: title, product, code, version and manual code, with a picture
// and the maker's web address that open the maker's home page. Its texts are
// fixed English: they do not follow the language.
#include <QDialog>

class QLabel;

namespace ru {

class AppState;
class PictureButton;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(AppState &state, QWidget *parent = nullptr);
    void retranslate();

    void load();
    // Picture and web address: the maker's home page in the browser.
    void openHomePage();

private:
    QLabel *Image2;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label6;
    QLabel *Label9;
    QLabel *Label3;
    QLabel *Label10;
    QLabel *Label8;
    QLabel *Label12;
    QLabel *Label4;
    PictureButton *LbButton1;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    AppState &m_state;
};

} // namespace ru
