// The module the command line loads for its `sheet` command.
#include "core/version.h"
#include "sheet/commissioningsheet.h"
#include "sheet/sheetprinter.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStringView>

#include <memory>

namespace {

class PdfSheetPrinter final : public ru::SheetPrinter {
public:
    PdfSheetPrinter()
    {
        // Fonts and the PDF painter need a GUI application. It never shows a
        // window, so it needs no display either, and its warnings (no runtime
        // folder, no session) concern windows it never opens.
        if (!QGuiApplication::instance()) {
            QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
            m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
        }
    }

    QByteArray pdf(const ru::SheetData &data, const ru::StringTable &lang, ru::SheetPaper paper, int *pages) override
    {
        return ru::commissioningSheetPdf(data, lang, paper, pages);
    }

private:
    // The application keeps references to these for its whole life.
    int m_argc = 3;
    char m_name[12] = "ru40517-cli";
    char m_option[10] = "-platform";
    char m_platform[10] = "offscreen";
    char *m_argv[4] = {m_name, m_option, m_platform, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

} // namespace

extern "C" Q_DECL_EXPORT ru::SheetPrinter *ru40517NewSheetPrinter(const char16_t *version)
{
    static_assert(std::is_same_v<decltype(&ru40517NewSheetPrinter), ru::NewSheetPrinter>);
    if (QStringView(version) != QStringView(ru::kOwnVersion))
        return nullptr;
    return new PdfSheetPrinter;
}
