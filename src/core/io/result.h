#pragma once
// The one way a reader, a writer, the compiler, a check or an import tells
// what went wrong: a Fault names its kind, the file and the detail, and a
// Result carries either the value or the Fault. Core never words a fault:
// the windows and the command line turn the kind into the string-table text
// of the same number (faultText()), so a translated box shows translated
// words, with the path and the detail filled in.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>
#include <optional>
#include <utility>
#include <variant>

namespace ru {

// Each kind is the number of its text in the string table; the text takes
// the path as %1 and the details as %2, %3, ... in order, a cause's own text
// last. Kinds are grouped by the room that raises them.
enum class FaultKind : int {
    // Reading and writing files (core/io, core/xml)
    FileMissing = 728,         // Cannot read %1: no such file
    WriteNotXmlText = 729,     // Cannot write %1: %2 holds a character that an XML file cannot store
    ReadFailed = 730,          // Cannot read %1: %2 (the system's reason)
    ReadNotRegular = 731,      // Cannot read %1: it is not a regular file
    ReadTooLarge = 732,        // Cannot read %1: it is larger than %2 bytes
    WriteFailed = 733,         // Cannot write %1: %2 (the system's reason)
    WriteFolderMissing = 734,  // ... the folder %2 does not exist
    WriteNotFolder = 735,      // ... %2 is not a folder
    WriteBadFolderName = 736,  // ... %2 is not a folder name
    WriteCreateFolder = 737,   // ... cannot create the folder %2: %3
    WriteFolderIsLink = 738,   // ... %2 is a symbolic link, not a folder
    WriteFolderIsFile = 739,   // ... %2 is a file, not a folder
    WriteIsLink = 740,         // ... it is a symbolic link
    WriteFolderInWay = 741,    // ... a folder of that name is in the way
    WriteNotRegular = 742,     // ... it is not a regular file
    WriteReadOnly = 743,       // ... it is marked read-only
    WriteBadName = 744,        // ... not a plain file name
    WriteTooLarge = 745,       // ... it would be %2 bytes long, more than %3
    WritePartlyReplaced = 746, // ... %2 (%3 already replaced)
    WriteNoFileName = 747,     // ... no file name
    XmlNotWellFormed = 748,    // %1 is not well-formed XML: %2 (line %3, column %4); %2 the cause
    XmlCannotDecode = 749,     // %1 cannot be read: %2 (line %3, column %4); %2 the cause

    // Why a configuration stays where it is instead of going to the trash:
    // %1 the configuration, %2 the trash folder
    TrashNotFolder = 751,       // ... the trash %2 is not a folder
    TrashIsLink = 752,          // ... the trash %2 is a symbolic link
    TrashNotOwn = 753,          // ... the trash %2 belongs to another user
    TrashOtherFileSystem = 754, // ... the trash %2 is on another file system
    TrashCannotCreate = 755,    // ... the trash %2 cannot be made: %3
    TrashMoveFailed = 756,      // ... it cannot be moved into the trash %2: %3

    // The access map (core/access): sdo.xml that is not a whole map, a map
    // the file cannot hold, a CSV that cannot be read
    AccessNoRootElement = 770,     // %1 is not a valid access map: its first node is not an element
    AccessListTooLong = 771,       // ... %2 holds more than %3 rows
    AccessRowLacksAttribute = 772, // ... row %2 of %3 has no attribute %4
    AccessListMissing = 773,       // ... the element %2 is missing
    // Why a map cannot be written, the cause of a write or an import fault
    AccessTooManyRows = 774,   // %2 has %3 rows; at most %4 fit
    AccessCellTooLong = 775,   // %2 of row %3 of %4 holds %5 characters; ...
    AccessCellCharacter = 776, // %2 of row %3 of %4 holds the character U+%5, ...
    AccessFileTooLarge = 777,  // the file would be %2 bytes long; ...
    ReadIsFolder = 778,        // Cannot read %1: it is a folder

    // Why an XML file is refused (core/xml): the cause of XmlNotWellFormed
    // and XmlCannotDecode. The path is the value the reason names.
    XmlCharacterNotAllowed = 1514, // the character U+%1 is not allowed in XML
    XmlByteNotUtf8 = 1515,         // the byte 0x%1 is not UTF-8
    XmlEndsInUtf8Character = 1516,
    XmlBytesNotUtf8 = 1517,
    XmlEndsInUtf16Character = 1518,
    XmlLoneSurrogate = 1519,
    XmlByteNotWindows1252 = 1520, // the byte 0x%1 stands for no character in windows-1252
    XmlDeclarationMalformed = 1521,
    XmlDeclarationVersion = 1522,
    XmlDeclarationNoEncoding = 1523,
    XmlDeclarationNoVersion = 1524,
    XmlUtf16WithoutBom = 1525,
    XmlDeclaredButUtf16 = 1526,    // it declares the encoding %1 but is UTF-16
    XmlDeclaredButUtf8Bom = 1527,  // it declares the encoding %1 but begins with a UTF-8 byte order mark
    XmlEncodingUnsupported = 1528, // it declares the encoding %1, which this program cannot read exactly ...
    XmlDeclarationNotFirst = 1529,
    XmlDoctypeTwice = 1530,
    XmlTextOutsideRoot = 1531,
    XmlCdataOutsideRoot = 1532,
    XmlSecondRoot = 1533,
    XmlNoRoot = 1534,
    XmlNestsTooDeep = 1535,      // the elements nest more than %1 deep
    XmlTooManyAttributes = 1536, // an element has more than %1 attributes
    XmlAttributeTwice = 1537,    // the attribute %1 is given twice
    XmlDoctypeAfterRoot = 1538,
    XmlLessThanInAttribute = 1539,
    XmlCdataEndInText = 1540,
    XmlLoneAmpersand = 1541,
    XmlReferenceNotCharacter = 1542, // the reference %1 is to no character XML allows
    XmlEntityNotDeclared = 1543,     // the entity %1 is not declared
    XmlDoubleDashInComment = 1544,
    XmlCommentEndsTripleDash = 1545,
    XmlInstructionNamedXml = 1546,
    XmlDoctypeCommentOpen = 1547,
    XmlDoctypeInstructionOpen = 1548,
    XmlDoctypeEntity = 1549,
    XmlDoctypeAttributes = 1550,
    XmlDoctypeParameterEntity = 1551,
    XmlUnrecognisedMarkup = 1552,
    XmlBadInstruction = 1553,
    XmlBadComment = 1554,
    XmlBadCdata = 1555,
    XmlBadDoctype = 1556,
    XmlBadText = 1557,
    XmlBadStartTag = 1558,
    XmlBadAttribute = 1559,
    XmlBadEndTag = 1688,
    XmlEndTagMismatch = 1689,
    XmlOutOfMemory = 1690,
    XmlParserReason = 1691, // %1: the parser's own words, for a status it names no other way

    // Compiling and keeping configurations (core/image, core/configuration)
    BankFilesNoConfiguration = 800,     // Cannot write the bank files: no configuration is active
    ConfigurationDoesNotCompile = 1513, // %1 the folder; the compile's fault as the cause

    // Copying configurations of an earlier location (core/app)
    CopyNestsTooDeep = 801,       // %1 nests folders too deep
    CopyTooManyFiles = 802,       // %1 holds too many files
    CopyCreateFolder = 803,       // Cannot create the folder %1
    CopyTooLarge = 804,           // %1: the copy would exceed %2 MB
    CopyDisappeared = 805,        // %1 disappeared while copying
    CreateFolderIn = 806,         // Cannot create a folder in %1: %2
    CreateFailed = 807,           // Cannot create %1: %2
    ConfigurationNotCopied = 808, // %1 (the name): the cause

    // Creating, duplicating, renaming and deleting configurations (core/configuration)
    ConfigurationFolderCreate = 810, // Cannot create the folder %1: %2
    CopyIsLink = 811,                // %1 is a link, which is not copied
    CopyNotRegular = 812,            // %1 is not a regular file
    CopyCannotRead = 813,            // Cannot read %1
    NotConfigurationFolder = 814,    // %1 is not a configuration folder
    ConfigurationRename = 815,       // Cannot rename %1: %2
    TrashRefused = 816,              // The trash refused %1

    // What a folder is and what may be written into it (core/configuration)
    FolderNotFolder = 820,                // %1 is not a folder
    FolderMissing = 821,                  // %1 does not exist
    FolderNotWritableConfiguration = 822, // %1 is not a configuration folder: a configuration holds ...
    OutputIsOwnFile = 823,                // Cannot write %1: %2 is a configuration's own file
    OutputInBinFolder = 824,              // Cannot write %1: it lies in the bin folder of the configuration %2
    OutputIsBinFolder = 825,              // Cannot write %1: it is the bin folder of a configuration
    FolderHoldsBankFiles = 826,           // %1 is not a configuration folder: it holds bank files but ...
    FolderHoldsNeither = 827,             // %1 is not a configuration folder: it holds neither ...

    // Serving the virtual converter (core/modbus); the path is the address or device
    ServeNotIpAddress = 900,         // '%1' is not an IP address
    ServeCannotListen = 901,         // Cannot listen on %1:%2: %3
    ServeCannotOpen = 902,           // Cannot open %1: %2
    ServeCannotSetBaudRate = 903,    // Cannot set the baud rate of %1 (%2 bit/s): %3
    ServeCannotSetDataBits = 904,    // ... data bits ...
    ServeCannotSetParity = 905,      // ... parity ...
    ServeCannotSetStopBits = 906,    // ... stop bits ...
    ServeCannotSetFlowControl = 907, // ... flow control ...
    ServeCannotCreatePty = 908,      // Cannot create a pseudo-terminal: %2 (no path)
    ServeLinkInWay = 909,            // Cannot make the link %1: something other than a link is there
    ServeCannotLink = 910,           // Cannot make the link %1: %2

    // Before and during an update (core/update, device)
    FirmwareIsFolder = 911,            // it is a folder
    FirmwareNotRegular = 912,          // it is not a regular file
    FirmwareEmpty = 913,               // it is empty
    PortGone = 914,                    // it is gone (unplugged?)
    PortNotSerialDevice = 915,         // it is not a serial device
    PortInUse = 916,                   // it is in use by another program
    SystemReason = 917,                // %2: the system's own words, about %1
    StartFailed = 920,                 // Cannot start %1: %2
    StartNoSuchFile = 921,             // Cannot start %1: no such file
    StartNotExecutable = 922,          // Cannot start %1: not an executable file
    SerialPathHoldsQuote = 923,        // Cannot hand %1 to the serial updater: the path holds a double quote
    JobTextNotXml = 924,               // "%1" holds a character that XML cannot hold
    WindowsPathBackslash = 925,        // %1 holds a backslash, which a Windows program reads as ...
    WindowsPathBadCharacter = 926,     // %1 holds a character that a Windows argument line cannot carry
    WinePrefixNoDosdevices = 927,      // the Wine prefix %1 has no dosdevices folder
    WineCannotLinkPort = 928,          // cannot create the link %1
    WineNoFreeComNumber = 929,         // every COM number of %1 is taken
    WineDriveZWrong = 930,             // its drive Z: (%1) does not lead to the root folder /
    UpdaterNoPortChosen = 931,         // no serial port was chosen
    UpdaterStoppedInPrefixSetUp = 932, // stopped while Wine set up the prefix (%1)
    UpdaterPrefixSetUpTimedOut = 933,  // Wine did not finish setting it up within %2 s (%1 the prefix)
    UpdaterPrefixNotSetUp = 934,       // Wine did not set it up (%1 the prefix)

    // Compiling the bank images (core/image): the first value bank.bin
    // cannot take stops the compile
    CompileElementMissing = 940,      // %1: the element %2 is missing
    CompileElementNotInteger = 941,   // %1: the element %2 holds %3, which is not an integer
    CompileListTooLong = 942,         // %1: %2 holds %3 rows, more than the %4 its table holds
    CompileRowLacksAttribute = 943,   // %1: row %2 of %3 has no attribute %4
    CompileAttributeNotInteger = 944, // %1: the attribute %2 of row %3 of %4 holds %5, ...

    // What the virtual converter will not serve (core/modbus)
    SlaveProtocolNotModbus = 950, // %1: the serial protocol is "%2", which is not Modbus; ...
    SlaveFailsChecks = 951,       // %1 fails the checks of the configurator
    SlaveNoBankFile = 952,        // %1: no such file
    SlaveNotBank2 = 953,          // %1: not a bank2.bin (%2)
    SlaveBankFailsChecks = 954,   // %1 fails its own checks

    // Why a file is no bank file (core/image). The path is the value the
    // reason names, as there is no file yet at that point.
    NotBankShort = 617,            // shorter than the section offsets
    NotBankFirstWord = 618,        // %1 its first word
    NotBankAccessOffset = 619,     // %1 its access section offset
    NotBankEndsInParameters = 620, //
    NotBankEndsInCounts = 621,     //
    NotBankRowCounts = 622,        // %1 bytes needed, %2 its size
    NotBankFile = 1617,            // neither ...: %2 size, %3 bank2.bin's size, the reason last

    // What a decoded bank file could not hold from a compile (core/image);
    // no path, the values from %2
    BankSerialInterfaceByte = 1493, // %2 the byte
    BankAsciiFramingByte = 1494,    // %2 the byte
    BankListTooLong = 1495,         // %2 list, %3 rows, %4 a table's entries
    BankFlagsOtherBits = 1496,      //
    BankTableAddress = 1497,        // %2 field, %3 its one value
    BankReservedNotZero = 1498,     //
    BankTableCountsTooMany = 1499,  // %2 table, %3 rows, %4 its entries
    BankTableDataPastRows = 1614,   // %2 table, %3 entry
    BankPaddingNotZero = 1615,      // %2 byte
    BankChecksumMismatch = 1616,    // %2 stored, %3 summed

    // The echo check before an update (device); the path is the host,
    // address or echo program
    EchoNoNameServerAnswer = 1625,  // %2 the bound in ms
    EchoNotHost = 1626,             //
    EchoCannotLookUp = 1627,        // %2 why
    EchoCannotResolve = 1628,       // %2 why
    EchoCannotSend = 1629,          // %2 what each way of sending said (no path)
    EchoProgramGarbled = 1630,      //
    EchoProgramFailed = 1631,       // %2 what it said, or the cause
    EchoCannotSendTo = 1632,        //
    EchoCannotSendToBecause = 1633, // %2 the system's reason, or the cause
    EchoProgramSilent = 1634,       //
    EchoProgramEndStatus = 1635,    // %2 the exit status (no path)
    EchoShortWrite = 1636,          // (no path)
};

struct Fault {
    FaultKind kind{};
    QString path;        // as the user names it; shown with native separators
    QStringList details; // %2, %3, ... of the kind's text
    // A fault that explains this one; its text is the last argument, or
    // %causeAt where the kind's text names it before the details.
    std::shared_ptr<const Fault> cause;
    int causeAt = 0;

    Fault() = default;
    Fault(FaultKind k, QString p, QStringList d = {})
        : kind(k)
        , path(std::move(p))
        , details(std::move(d)) {}
    Fault &because(Fault inner, int at = 0)
    {
        cause = std::make_shared<const Fault>(std::move(inner));
        causeAt = at;
        return *this;
    }
    bool operator==(const Fault &o) const
    {
        return kind == o.kind && path == o.path && details == o.details && causeAt == o.causeAt
               && (cause == o.cause || (cause && o.cause && *cause == *o.cause));
    }
};

// A value, or the fault that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(Fault fault)
        : m_v(std::in_place_index<1>, std::move(fault)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    // No such file: for readers to whom that is no error.
    bool missing() const { return !ok() && fault().kind == FaultKind::FileMissing; }

    const T &value() const & { return std::get<0>(m_v); }
    T &value() & { return std::get<0>(m_v); }
    T &&value() && { return std::get<0>(std::move(m_v)); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }

    const Fault &fault() const { return std::get<1>(m_v); }

    // The value, or `fallback` when there is none.
    template <typename U>
    T value_or(U &&fallback) const &
    {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }
    template <typename U>
    T value_or(U &&fallback) &&
    {
        return ok() ? std::move(value()) : static_cast<T>(std::forward<U>(fallback));
    }

    // f applied to the value; the fault passed on unchanged.
    template <typename F>
    auto transform(F &&f) const & -> Result<std::invoke_result_t<F, const T &>>
    {
        using U = std::invoke_result_t<F, const T &>;
        if (!ok())
            return Result<U>(fault());
        if constexpr (std::is_void_v<U>) {
            std::invoke(std::forward<F>(f), value());
            return Result<U>();
        } else {
            return Result<U>(std::invoke(std::forward<F>(f), value()));
        }
    }
    template <typename F>
    auto transform(F &&f) && -> Result<std::invoke_result_t<F, T &&>>
    {
        using U = std::invoke_result_t<F, T &&>;
        if (!ok())
            return Result<U>(fault());
        if constexpr (std::is_void_v<U>) {
            std::invoke(std::forward<F>(f), std::move(value()));
            return Result<U>();
        } else {
            return Result<U>(std::invoke(std::forward<F>(f), std::move(value())));
        }
    }

private:
    std::variant<T, Fault> m_v;
};

// Done, or the fault.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Fault fault)
        : m_fault(std::move(fault)) {}

    bool ok() const { return !m_fault; }
    explicit operator bool() const { return ok(); }
    bool missing() const { return m_fault && m_fault->kind == FaultKind::FileMissing; }
    const Fault &fault() const { return *m_fault; }

    // What f makes once this is done; the fault passed on unchanged.
    template <typename F>
    auto transform(F &&f) const -> Result<std::invoke_result_t<F>>
    {
        using U = std::invoke_result_t<F>;
        if (!ok())
            return Result<U>(fault());
        if constexpr (std::is_void_v<U>) {
            std::invoke(std::forward<F>(f));
            return Result<U>();
        } else {
            return Result<U>(std::invoke(std::forward<F>(f)));
        }
    }

private:
    std::optional<Fault> m_fault;
};

using Status = Result<void>;

} // namespace ru
