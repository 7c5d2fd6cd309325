#pragma once
// What differs between two configurations, or between a configuration and
// the bank files in a bin folder.
//
// Two configurations are compared on what the compile reads, field by
// field: the 23 texts of ParGen.xml and the rows of sdo.xml, position by
// position. A number spelled differently with the same value ("$10" and
// "16") and a Mnemonic (never compiled) are told apart from differences that
// reach the images, and both configurations are compiled to say whether
// bank.bin and bank2.bin would differ.
//
// A configuration and a bin folder are compared on the bytes: the
// configuration is compiled, and where a file differs its decoded values are
// compared name by name, so the bank files are known to be fresh or stale.
#include "core/io/result.h"
#include "core/lang/phrase.h"
#include "core/pargen/parameters.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ru {

// Words told, not worded: the pieces one after another, then the fault's
// text. words/comparewords words them.
struct ToldText {
    QList<Phrase> pieces;
    std::optional<Fault> fault;
};

struct Difference {
    enum class Section { Files,
                         Parameters,
                         ReadList,
                         WriteList,
                         Bank1,
                         Bank2 };
    enum class Kind {
        Value,    // different values
        Spelling, // the same number written differently
        Mnemonic, // a Mnemonic, which the compile does not read
        OnlyInA,  // a row or file only the first side has
        OnlyInB,
        Moved, // a row found at another line of the same list
    };
    Section section = Section::Parameters;
    Kind kind = Kind::Value;
    QString path;               // language-free: "ParGen.xml/Ser_Baud", "sdo.xml/DeviceNet_IN/3/Add_DeviceNet_Hi", "bank.bin/Ser_ID"
    QString label;              // as the windows name it: "Modbus Slave / Baudrate"
    QString a, b;               // the values as stored or decoded; for a missing side its note ("(no row)")
    QString aMeaning, bMeaning; // the list item an index names, a decoded value's meaning
    bool affectsImages = true;  // this difference alone changes bank.bin or bank2.bin
    // Map rows: the row's line in each list, 1-based; 0 where it has none.
    int lineA = 0, lineB = 0;
    // What label, a, b and the meanings are worded from: a parameter's label
    // is its row's, the rest are told.
    const ParGenParameter *parameter = nullptr;
    ToldText toldLabel, toldA, toldB, toldAMeaning, toldBMeaning;
};

struct ConfigDiff {
    enum class Mode { Configurations,
                      BankFiles };
    Mode mode = Mode::Configurations;
    bool bankFilesFirst = false; // BankFiles: the bin folder is side A
    QList<Difference> differences;
    QList<Fault> errors; // a file that cannot be read, a configuration that does not compile

    // Configurations: known when both compile.
    bool imagesKnown = false;
    bool bank1Differs = false;
    bool bank2Differs = false;

    bool equal() const { return differences.isEmpty() && errors.isEmpty(); }
};

// Both must be configuration folders. The differences are told, not worded
// (words/comparewords' diffConfigurations words them).
ConfigDiff compareConfigurations(const QString &a, const QString &b);
// `config` a configuration folder, `binFolder` the folder of bank.bin and
// bank2.bin; side A is the bin folder when `bankFilesFirst`. Told, as above.
ConfigDiff compareWithBankFiles(const QString &config, const QString &binFolder, bool bankFilesFirst);

// Stable names for the JSON output.
const char *sectionName(Difference::Section s);
const char *kindName(Difference::Kind k);

} // namespace ru
