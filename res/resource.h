// Identifiers of the player's resources, controls, menu command and timer.
// Read by the resource compiler on Windows and by the resource reader on Linux.
#ifndef SONVARA_RESOURCE_H
#define SONVARA_RESOURCE_H

#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_PLAYER_DIALOG 102
#define ID_POSITION_TIMER 123
#define IDR_MAINFRAME 128

#define IDC_PLAY 1000
#define IDC_STOP 1001
#define IDC_TIMEFRAME 1002
#define IDC_REPLAY 1003
#define IDC_CYCLE 1004
#define IDC_OPEN 1005
#define IDC_VOLUME 1006
#define IDC_POSITION 1007
#define IDC_SLASH 1012
#define IDC_TITLE 1017
#define IDC_LENGTH 1019
#define IDC_CURRENT 1020

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif
