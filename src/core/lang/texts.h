#pragma once
// Names for the numbers of the string table. The numbers are those of the
// language files and must never change; the built-in English texts are in
// builtintexts.cpp.
namespace ru::Text {

enum : int {
    // Main window
    Begin = 0,
    Step1 = 1,
    Step2 = 2,
    Step3 = 3,
    Step4 = 4,
    NoConfigurationOpen = 9,
    UseStep1ToOpen = 10,
    OpenedConfiguration = 11,
    InformationHint = 12,
    OptionsHint = 13,
    CloseHint = 14,
    NewConfiguration = 15,
    OpenConfiguration = 16,
    UpdateDeviceEthernet = 17,
    ProjectNotValid = 18,
    NewVersionLink = 19,
    SetCommunication = 20,
    UpdateDeviceSerial = 22,
    NewConfigurationHint = 28,
    OpenConfigurationHint = 29,
    SetCommunicationHint = 30,
    UpdateDeviceEthernetHint = 37,
    UpdateDeviceSerialHint = 38,

    // Configurations of an earlier location, offered at start
    EarlierFound = 50,
    EarlierCopyQuestion = 51,
    EarlierCopied = 52,
    EarlierAlreadyThere = 53,
    EarlierCopyFailed = 54,

    // New configuration
    NewConfigurationTitle = 100,
    NewConfigurationDescription = 101,
    NewConfigurationName = 102,
    NewConfigurationOk = 103,
    NewConfigurationCancel = 104,
    NameRefused = 105,
    NameExists = 106,
    NameEmpty = 107,
    NewConfigurationNameHint = 108,
    NewConfigurationOkHint = 109,
    NewConfigurationCancelHint = 110,

    // Open configuration
    OpenConfigurationTitle = 200,
    OpenConfigurationDescription = 201,
    ConfigurationList = 202,
    OpenConfigurationOk = 203,
    OpenConfigurationCancel = 204,
    ConfigurationListHint = 205,
    OpenConfigurationOkHint = 206,
    OpenConfigurationCancelHint = 207,

    // Options
    OptionsTitle = 300,
    OptionsDescription = 301,
    LanguagePage = 302,
    ConnectionPage = 303,
    SelectedLanguage = 304,
    PageWord = 305,
    PageOf = 306,
    PreviousPage = 307,
    NextPage = 308,
    EnableInternet = 309,
    CheckUpdateAtStart = 310,
    CheckUpdateNow = 311,
    OptionsOk = 312,
    OptionsCancel = 313,
    OptionsNewVersionLink = 314,
    NoUpdateAvailable = 315,
    ChangeLanguageFrom = 316,
    ChangeLanguageTo = 317,
    ChangeLanguageEnd = 318,
    SettingsPage = 319,
    EnterJumpsFields = 320,
    DoubleClickAutoSize = 321,

    // Communication parameters
    CommunicationTitle = 400,
    CommunicationDescription = 401,
    CommunicationOk = 402,
    CommunicationCancel = 403,
    EthernetGroup = 413,
    IpAddress = 414,
    SubnetMask = 415,
    Gateway = 416,
    CollapseHint = 418,
    ExpandHint = 419,
    IpByte1Fault = 435,
    IpByte2Fault = 436,
    IpByte3Fault = 437,
    IpByte4Fault = 438,
    SubnetByte1Fault = 439,
    SubnetByte2Fault = 440,
    SubnetByte3Fault = 441,
    SubnetByte4Fault = 442,
    GatewayByte1Fault = 443,
    GatewayByte2Fault = 444,
    GatewayByte3Fault = 445,
    GatewayByte4Fault = 446,
    CommunicationDiscardQuestion = 448,
    IpByte1Hint = 451,
    IpByte2Hint = 452,
    IpByte3Hint = 453,
    IpByte4Hint = 454,
    SubnetByte1Hint = 455,
    SubnetByte2Hint = 456,
    SubnetByte3Hint = 457,
    SubnetByte4Hint = 458,
    GatewayEnableHint = 459,
    GatewayByte1Hint = 460,
    GatewayByte2Hint = 461,
    GatewayByte3Hint = 462,
    GatewayByte4Hint = 463,
    CommunicationOkHint = 486,
    CommunicationCancelHint = 487,
    ModbusSlaveGroup = 488,
    ModbusSerial = 489,
    ModbusBaudRate = 490,
    ModbusParity = 491,
    ModbusDeviceId = 492,
    ModbusProtocol = 493,
    HardwareGroup = 494,
    HardwareDevice = 495,
    ModbusIdFault = 496,

    // Update
    UpdateSerialTitle = 1000,
    UpdateSerialDescription = 1001,
    UpdateEthernetTitle = 1002,
    UpdateEthernetDescription = 1003,
    DeviceAddress = 1006,
    UpdateOptions = 1014,
    UpdateFirmwareAndConfiguration = 1015,
    UpdateFirmware = 1016,
    UpdateConfiguration = 1017,
    ReadBack = 1018,
    UpdateCancel = 1019,
    UpdateStart = 1020,
    AddressByte1Hint = 1021, // then 1022..1024
    UpdateOptionsHint = 1032,
    ReadBackHint = 1033,
    UpdateCancelHint = 1034,
    UpdateStartHint = 1035,
    DeviceNotFound = 1036,
    CheckAddress = 1037,
    UpdaterMissing = 1040,
    UpdaterNeedsWine = 1041,
    UpdaterNotStarted = 1042,
    UpdaterSucceeded = 1043,
    UpdaterFailed = 1044,
    UpdaterSignalled = 1045,
    UpdaterStillRunning = 1046,
    UpdaterLogKept = 1047,
    UpdaterLastLines = 1048,
    SerialPortUnmapped = 1049,
    WinePrefixUnusable = 1050,
    EchoNotPermitted = 1051,
    EchoAllowCapability = 1052,
    EchoAllowGroup = 1053,

    // Update: checks before anything is sent, the run, 32-bit Wine
    PreflightNoParGen = 1560,
    PreflightNoAccessMap = 1561,
    PreflightOpenStep2 = 1562,
    PreflightUseDefaults = 1563,
    PreflightFaults = 1564,      // %1 configuration, %2 count
    PreflightOneFault = 1565,    // %1 configuration
    PreflightFirstFault = 1566,  // followed by the fault
    PreflightGoOnQuestion = 1567,
    PreflightFaultList = 1568,
    PreflightUpdateAnyway = 1569,
    PreflightMapFault = 1570,    // %1 file, %2 list, %3 line, %4 field, %5 text
    PreflightParGenFault = 1571, // %1 file, %2 element, %3 text
    PreflightFileFault = 1572,   // %1 file, %2 text
    FirmwareMissing = 1573,      // %1 file, %2 option, %3 folder
    FirmwareUnusable = 1574,     // %1 file, %2 folder, %3 why
    NoComPort = 1575,
    PortNoPermission = 1576,     // %1 device, %2 group, %3 user
    PortCannotOpen = 1577,       // %1 device, %2 why
    ComPortLabel = 1578,
    ComPortRefreshHint = 1579,
    UpdateSummary = 1580,        // %1 option, %2 configuration, %3 target
    UpdateNoPortTarget = 1581,
    UseConfiguredAddress = 1582, // %1 address
    UseConfiguredAddressHint = 1583,
    EchoChecking = 1584,         // %1 address
    DeviceNotFoundDetail = 1585, // %1 address, %2 seconds
    CheckAddressDetail = 1586,   // %1 address text, %2 why
    UpdaterRunning = 1587,       // %1 program, %2 elapsed, %3 limit
    UpdaterEndedAfter = 1588,    // %1 program, %2 seconds
    UpdaterStop = 1589,
    UpdaterStopHint = 1590,
    UpdaterStopQuestion = 1591,  // %1 program
    UpdaterStopped = 1592,       // %1 program, %2 seconds
    UpdateClose = 1593,
    UpdateCloseHint = 1594,
    UpdaterNeeds32BitWine = 1595, // %1 program, %2 folder
    UpdaterOutputHint = 1596,
    MapBeyondReadCount = 1597,   // %1 rows, %2 bytes
    MapBeyondWriteCount = 1598,  // %1 rows, %2 bytes
    MapBeyondSaveQuestion = 1599,
    FirmwareWarning = 1600,      // %1 file, %2 folder, %3 kind
    FirmwareKindEthernet = 1601,
    FirmwareKindSerial = 1602,
    PreflightNoBankFiles = 1603, // %1 folder, %2 why
    UpdaterStopping = 1604,      // %1 program
    PreflightNoAccessMapOnly = 1605, // %1 configuration
    PreflightGoOnEmpty = 1606,
    UpdateOutputHeading = 1607,

    // Grid rows
    PasteOverwriteQuestion = 1100,
    PasteWrongLength = 1101,
    PasteNothingCopied = 1102,
    InsertLosesLastLine = 1103,

    // Communication parameters, DeviceNet slave
    DeviceNetSlaveGroup = 1200,
    DeviceNetDeviceId = 1201,
    DeviceNetBaudRate = 1202,
    DeviceNetBytesIn = 1203,
    DeviceNetBytesOut = 1204,
    DeviceNetIdFault = 1205,
    DeviceNetBytesInFault = 1206,
    DeviceNetBytesOutFault = 1207,

    // Access map
    AccessTitle = 1300,
    AccessDescription = 1301,
    AccessOk = 1302,
    AccessCancel = 1303,
    DeleteRow = 1304,
    InsertRow = 1305,
    CopyRow = 1306,
    PasteRow = 1307,
    ReadList = 1308,
    WriteList = 1309,
    ReadColumn0 = 1310, // headers of the five read columns, 1310..1314
    ReadAddressHeader = 1311,
    WriteColumn0 = 1315, // headers of the five write columns, 1315..1319
    WriteAddressHeader = 1316,
    AccessOkHint = 1320,
    AccessCancelHint = 1321,
    DeleteRowHint = 1322,
    InsertRowHint = 1323,
    CopyRowHint = 1324,
    PasteRowHint = 1325,
    ReadHeaderHint1 = 1326, // 1326..1329
    WriteHeaderHint1 = 1330, // 1330..1333
    FaultRow = 1334,
    ReadAddressFault = 1335, // then High 1336, Low 1337
    WriteAddressFault = 1338, // then High 1339, Low 1340
    DeleteRowQuestion = 1341,
    AccessDiscardQuestion = 1350,
    LinesLeftOutRow = 1351,
    LinesLeftOutOf = 1352,
    LinesLeftOutEnds = 1353,
    LinesLeftOutSaveAnyway = 1354,
    // CSV import of the access map: the reasons after "FILE:LINE: "
    CsvHeaderMissing = 1355,
    CsvColumnCount = 1356,
    CsvQuoteNotClosed = 1357,
    CsvTextAfterQuote = 1358,
    CsvListUnknown = 1359,
    CsvAddressBlank = 1360,
    CsvAddressRange = 1361,
    CsvHighRange = 1362,
    CsvLowRange = 1363,
    CsvCharacter = 1364,
    CsvListFull = 1365,
    CsvNotUtf8 = 1366,
    CsvOtherList = 1367,
    CsvMoreFaults = 1368,
    ImportRefused = 1369,
    // Ranges of lines and the clipboard
    DeleteRowsQuestion = 1370,
    PasteBlockOverwrite = 1371,
    PasteBlockTooManyLines = 1372,
    PasteBlockTooManyColumns = 1373,
    PasteBlockBadCharacter = 1374,
    // Export and import in the editor
    CsvButton = 1375,
    CsvButtonHint = 1376,
    CsvExportShown = 1377,
    CsvExportBoth = 1378,
    CsvImportShown = 1379,
    CsvImportBoth = 1380,
    CsvFilter = 1381,
    // The picture of the DeviceNet bytes and its notes
    ByteUnused = 1382,
    ByteRows = 1383,
    BeyondRows = 1384,
    NoteWrittenTwice = 1385,
    NoteSameAddress = 1386,
    NoteNoByte = 1387,
    MoreNotes = 1388,

    // Comparison of configurations and bank files, commissioning sheet
    SheetTitle = 1400,
    SheetConfiguration = 1401,
    SheetDate = 1402,
    SheetProgramVersion = 1403,
    SheetCommunicationParameters = 1404,
    SheetBankFiles = 1405,
    SheetFile = 1406,
    SheetLength = 1407,
    SheetDeviceChecksum = 1408,
    SheetSha256 = 1409,
    SheetSignatures = 1410,
    SheetConfiguredBy = 1411,
    SheetCommissionedBy = 1412,
    SheetName = 1413,
    SheetSignature = 1414,
    SheetPage = 1415,      // "Page " n
    SheetPageOf = 1416,    // " of " total
    SheetByteUsage = 1417,
    SheetUnused = 1418,
    SheetUsedOnce = 1419,
    SheetUsedMore = 1420,
    SheetBeyondCount = 1421, // followed by the byte numbers
    SheetNoRows = 1422,
    SheetEnabled = 1423,
    SheetNotEnabled = 1424,
    SheetNoChoice = 1425,
    SheetFaults = 1426,
    SheetProduct = 1427,
    SheetFolder = 1428,
    SheetBytes = 1429,       // " bytes" after a length
    CompareAction = 1430,
    CompareHint = 1431,
    PrintSheetAction = 1432,
    PrintSheetHint = 1433,
    CompareTitle = 1434,
    CompareWhere = 1435,
    CompareNote = 1436,
    CompareSpelling = 1437,
    CompareMnemonicOnly = 1438,
    CompareNotInImages = 1439,
    CompareLine = 1440,        // "line " n
    CompareMissing = 1441,
    CompareNoFile = 1442,
    CompareNoRow = 1443,
    CompareImagesIdentical = 1444,
    CompareImagesDiffer = 1445, // followed by the file names
    CompareEqual = 1446,
    CompareBanksFresh = 1447,
    CompareBanksStale = 1448,
    ComparePickSecond = 1449,
    CompareClose = 1450,
    CompareDoesNotCompile = 1451, // after the folder, before the compile's error
    CompareDifferences = 1452,    // followed by the count
    CompareNotABank = 1453,       // before why
    SheetWritten = 1454,
    SheetByteCount = 1455,      // "byte count " n
    CompareBytesDifferUnnamed = 1456, // after a count
};

} // namespace ru::Text
