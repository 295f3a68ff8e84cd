-- An account-set database as the first release of the schema wrote it: users only, passwords in plain text.
CREATE TABLE AppUser (ID INTEGER, uCode TEXT(8) COLLATE NOCASE, uName TEXT(20) COLLATE NOCASE,
    uPassword TEXT(8) COLLATE NOCASE, gID TEXT(255) COLLATE NOCASE, gName TEXT(255) COLLATE NOCASE);
INSERT INTO AppUser VALUES (1, 'SYS', '管理员', '', '', '');
INSERT INTO AppUser VALUES (2, 'cashier', '收银员小王', '1234', '(1)', '前台');
INSERT INTO AppUser VALUES (3, 'MGR', '经理', 'Abc-789', '(1,2)', '前台,管理');
INSERT INTO AppUser VALUES (4, 'new', '新员工', NULL, '(2)', '管理');
PRAGMA user_version = 1;
