#pragma once

// The column abbreviations new code meets. Tables keep the system's own names, the initials of
// the Chinese words (BH for 编号), because people who know the system search for them; a field or
// variable named after a column (djbh, ctbh) means what it says here. The definitions are in
// src/server/schema/*_tables.cpp.
//
// Tables
//   XXXZB / XXX    a document's header (主表) and its lines: CGDDZB / CGDD, XSKDZB / XSKD ...
//   CY_            catering, the front of house:
//     CY_KDZB        bill header, one row per bill (DJBH unique)
//     CY_KD          bill lines
//     CY_HouseTable  the restaurant's tables (BH unique), with the bill open on each
//     CY_House       rooms; a table's HouseID points here
//     CY_YD          reservations (its own F_ column names; S1 holds the booking state)
//
// Columns
//   BH        编号     code (of a table, goods, staff ...)
//   MC        名称     name
//   PM        品名     goods name (HP)
//   DJBH      单号     document or bill number; on CY_HouseTable the bill open on that table
//   RQ        日期     date; a bill's RQ is the time it was opened
//   HH        行号     line number within a document
//   JE        金额     amount; on CY_KDZB the amount due before discount
//   YSJE      实收     amount received
//   SL        数量     quantity; on CY_HouseTable the seats
//   DJ        单价     unit price
//   NSL       价格系数 CY_KD: 1 full price, 0 given away; a line is DJ * SL * NSL.
//                      Purchase and sales lines: a percentage, DJ * SL * (NSL / 100 + 1)
//   ZK        折扣     a bill's discount rate: 1 none, 0.85 pays 85%
//   CTBH      餐台编号 CY_KD: the table a line was served to; CY_KDZB: the bill's main table
//   MasterBH  主台     CY_HouseTable: the main table of the bill the table belongs to
//   ZBID      主表ID   a line's header: XXX.ZBID = XXXZB.ID (CY_KD joins by DJBH instead)
//   BKSL      宾客数量 guests
//   VIPName   会员     the member a bill was settled for (CY_KDZB); the member's name (VIP)
//   HPID      货品ID   goods: HP.ID
//   BZ        备注     note
//   ZT        状态     a yes/no flag whose sense is the table's (trees: 非使用中; HP: 使用中).
//                      Bills, tables and bookings keep state words in Status or S1 instead
//                      (frontdesk/tables/store/states.h)
//   S1-S3, F1-F3       spare text (S) and number (F) columns; some carry meaning, e.g. CY_YD.S1
//                      the booking state, CY_KD.S1 "赠品" on a given-away line
//
// In queries: aXX is a column joined from another table (H.PM as aPM), cXX a calculated one
// (cJE = DJ * SL * NSL).
