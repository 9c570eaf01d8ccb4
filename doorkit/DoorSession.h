// The door's one session record: caller, line and port, time bookkeeping,
// terminal, cursor, sysop toggles, input state and the drop-file items kept
// for writing back. Every framework module and the gallery read and write
// it directly. Flags hold -1 for true and 0 for false unless marked 0/1.
#pragma once

#include <cstdint>
#include <string>

namespace glintra {

struct DoorSession {
  // Set by the application before StartSession.
  std::string ProgramTitle;
  std::string ProgramVersion;

  // Command line and configuration.
  std::string CommandLine;
  int UseFossil = 0;  // 0/1
  int Irq = 0;
  std::string DropFilePath;
  std::string SavedDropPath;
  std::string BbsName;
  std::string SysopFirstName, SysopLastName, SysopName;
  std::string ConfigFile;  // path of the configuration file

  // Line, port and session mode.
  int LocalOnly = 0;     // 0/1
  int LocalScreen = 0;   // flag
  int ComPort = 0;
  std::string ComPortText;
  std::string ConnectSpeed;
  std::string LockedSpeed;
  std::string BaudText;
  int DataBits = 0;
  std::string ConnectType;
  std::string FossilFlagText;
  std::string DorinfoBaudLine;
  int ErrorCorrecting = 0;  // flag (some formats store 1)
  int FossilStatus = 0;
  int Node = 0;
  int DropFileKind = 0;

  // Terminal and cursor.
  int AnsiMode = 0;   // flag
  int ColorMode = 0;  // flag
  std::string GraphicsText;
  int ScreenLength = 0;
  int CurRow = 1;
  int CurCol = 1;
  int NoCodesOnce = 0;  // 0/1
  std::string Esc = "\x1b";
  std::string CrLf = "\r\n";
  std::string Space = " ";

  // The caller.
  std::string UserName, FirstName, LastName;
  std::string Alias, City, HomePhone, DataPhone, Password, BirthDate;
  int32_t SecurityLevel = 0;
  int UserRecord = 0;
  int TimesOn = 0;
  std::string LastCallDate;
  std::string ExpertMode, DefaultProtocol, ExpirationDate, Comment, LastNewFilesDate;
  std::string ConfExited, ConfsRegistered, EventTime, LastCallTime;
  int32_t TotalUploads = 0, TotalDownloads = 0;
  int32_t TotalUploadK = 0, TotalDownloadK = 0, DailyDownloadK = 0, MaxDailyDownloadK = 0;
  int32_t FilesDownloadedToday = 0, MaxDailyFiles = 0, DownloadLimitBytes = 0;
  int32_t TotalUploadBytes = 0, TotalDownloadBytes = 0, DailyDownloadBytes = 0;
  int32_t MessagesLeft = 0, MessagesRead = 0;
  int DoorsOpened = 0, DefaultColor = 0, TimeCredits = 0, ElapsedMinutes = 0;
  int LastConference = 0, DeleteFlag = 0, UsersSysVersion = 0;

  // Time bookkeeping (minutes unless stated).
  std::string LogonTime;
  int LogonMinute = 0;
  int TimeLeftAtStart = 0;
  int TimeLimit = 0;
  int DoorStartMinute = 0;
  int TimeAdjust = 0;
  int NowMinute = 0;
  int MinutesInDoor = 0;
  int MinutesOnline = 0;
  int TimeLeft = 0;
  int32_t LastKeyTime = 0;  // seconds since midnight
  int InactivitySeconds = 0;

  // Sysop toggles and input state.
  int PrinterOn = 0, PageBell = 0, CallerAlarm = 0;  // flags
  std::string SysopNext;
  int HelpLineShown = 0;
  int ChatActive = 0;  // 0/1
  std::string Answer;
  int LastKeyCode = 0;
  int NoNewLineOnce = 0;  // 0/1

  // Drop-file items that one or two formats carry and write back unchanged.
  std::string DropBbsName, DorinfoSysopFirst, DorinfoSysopLast, DoorSysSysopName;
  std::string MainDir, GenDir, SecondsLeftText, AnsiNgFlag, RecordLockingText;
  std::string PcbChatStatus, PcbLanguage, PcbDatPath, UsersFilePath;
  std::string TribbsItem15, UiLogoffFlag, UiItem12;
  std::string CallInfoItem10, CallInfoItem11, CallInfoItem18, CallInfoItem24;
  std::string CallInfoItem27, CallInfoItem28, CallInfoItem32, CallInfoItem34, CallInfoItem36;
  std::string SfItem9, SfItem10, SfItem17, SfItem18, SfItem19, SfItem20, SfItem22, SfItem23;
  int UiItem9 = 0, UiItem11 = 0, UiItem13 = 0;  // UiItem9 is kept as text below too
  std::string UiItem9Text;
  int32_t UiItem17 = 0, UiItem18 = 0, CallInfoItem16 = 0;
  int32_t SfItem8 = 0, SfItem16 = 0, SfItem25 = 0, LogonSeconds = 0;
  std::string SfItem16Text;  // line 16 exactly as read, written back unchanged
  int DoorSysLinesRead = 0;  // lines the DOOR.SYS had; a long file goes back long
  int Door32CommType = -1;   // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet
  int Door32Handle = -1;     // DOOR32.SYS line 2: the inherited descriptor

  // Binary record images of the PCBOARD.SYS family, kept from reading to
  // writing so every byte the door does not change goes back as read.
  std::string PcbSysRecord;    // 128 bytes
  std::string UsersRecord;     // 400 bytes
  std::string UsersSysRecord;  // 258 or 285 bytes
};

}  // namespace glintra
