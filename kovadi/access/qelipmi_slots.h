// The 304 slots of the controller-access table, in their fixed order.
// Property functions reach a slot by its position, so the order is part of
// the interface. Each row is one of
//   OP(slot, name, type)   an operation built in this layer; the function of
//                          the same name fills the slot
//   TODO(slot, name)       an operation of a record family not built yet: the
//                          slot holds a stub that traces and fails
//   EMPTY(slot)            a slot that stays null
//   DATA(slot, name)       the private-data pointer
// When a family lands, turn its TODO rows into OP rows with their types.
#pragma once

#define QELIPMI_SLOTS(OP, TODO, EMPTY, DATA) \
  TODO(0, getSysInfo) \
  TODO(1, getBiosVersion) \
  TODO(2, getHostname) \
  TODO(3, getOsName) \
  TODO(4, getBmcInfo) \
  TODO(5, getWatchdogTimer) \
  TODO(6, getNumbOfSdrEntries) \
  TODO(7, getFirstSdrRecordNum) \
  TODO(8, getSdr) \
  OP(9, getSelTime, QelIpmiGetSelTimeFn) \
  TODO(10, getNumbOfSelEntries) \
  TODO(11, getFirstSelRecordID) \
  TODO(12, getSel) \
  TODO(13, convertSelToString) \
  TODO(14, clearSel) \
  TODO(15, getChassisStatus) \
  TODO(16, executeChassisCtrl) \
  TODO(17, setLanChanState) \
  TODO(18, getLanChanState) \
  TODO(19, setLanChanPrivLimit) \
  TODO(20, getLanChanPrivLimit) \
  TODO(21, setPetState) \
  TODO(22, getPetState) \
  TODO(23, getPefTblEntry) \
  TODO(24, setPefTblEntryAction) \
  TODO(25, getPefTblEntryAction) \
  TODO(26, setPefTblEntryState) \
  TODO(27, getPefTblEntryState) \
  TODO(28, setPefAlertPolicyTblEntryState) \
  TODO(29, getPefAlertPolicyTblEntryState) \
  OP(30, setSerialChanPrivLimit, QelValueSetFn) \
  OP(31, getSerialChanPrivLimit, QelValueGetFn) \
  OP(32, setUserIpmiLanState, QelUserStateSetFn) \
  OP(33, getUserIpmiLanState, QelUserStateGetFn) \
  OP(34, setUserIpmiLanPriv, QelUserStateSetFn) \
  OP(35, getUserIpmiLanPriv, QelUserStateGetFn) \
  OP(36, setUserIpmiSerialPriv, QelUserStateSetFn) \
  OP(37, getUserIpmiSerialPriv, QelUserStateGetFn) \
  OP(38, setUsername, QelUserNameSetFn) \
  OP(39, getUsername, QelUserNameGetFn) \
  OP(40, setPassword, QelUserNameSetFn) \
  OP(41, validateUser, QelUserValidateFn) \
  OP(42, setUserState, QelUserStateSetFn) \
  OP(43, getUserState, QelUserStateGetFn) \
  OP(44, setUserIpmiSolState, QelUserStateSetFn) \
  OP(45, getUserIpmiSolState, QelUserStateGetFn) \
  OP(46, getMaxActiveSessions, QelSessionCountFn) \
  OP(47, getNumbActiveSessions, QelSessionCountFn) \
  TODO(48, initiatePetAlertImmed) \
  TODO(49, setLanPetCommunityName) \
  TODO(50, getLanPetCommunityName) \
  TODO(51, setPetAlertDest) \
  TODO(52, getPetAlertDest) \
  TODO(53, setNicGateway) \
  TODO(54, getNicGateway) \
  TODO(55, setNicIpAddr) \
  TODO(56, getNicIpAddr) \
  TODO(57, getNicMacAddr) \
  TODO(58, setNicSubnetMask) \
  TODO(59, getNicSubnetMask) \
  TODO(60, setNicUseDhcpState) \
  TODO(61, getNicUseDhcpState) \
  TODO(62, setNicVlanState) \
  TODO(63, getNicVlanState) \
  TODO(64, setNicVlanID) \
  TODO(65, getNicVlanID) \
  TODO(66, setNicVlanPriority) \
  TODO(67, getNicVlanPriority) \
  TODO(68, setChanSecurityKey) \
  TODO(69, getChanSecurityKey) \
  OP(70, setSerialEchoCtrlState, QelValueSetFn) \
  OP(71, getSerialEchoCtrlState, QelValueGetFn) \
  OP(72, setSerialHandshakeState, QelValueSetFn) \
  OP(73, getSerialHandshakeState, QelValueGetFn) \
  OP(74, setSerialLineEditState, QelValueSetFn) \
  OP(75, getSerialLineEditState, QelValueGetFn) \
  OP(76, setSolState, QelValueSetFn) \
  OP(77, getSolState, QelValueGetFn) \
  OP(78, setSerialBaudRate, QelValueSetFn) \
  OP(79, getSerialBaudRate, QelValueGetFn) \
  OP(80, setSerialConnectMode, QelValueSetFn) \
  OP(81, getSerialConnectMode, QelValueGetFn) \
  OP(82, setSerialDelBkspState, QelValueSetFn) \
  OP(83, getSerialDelBkspState, QelValueGetFn) \
  OP(84, setSerialFlowCtrl, QelValueSetFn) \
  OP(85, getSerialFlowCtrl, QelValueGetFn) \
  OP(86, setSerialInputNewLineSeq, QelValueSetFn) \
  OP(87, getSerialInputNewLineSeq, QelValueGetFn) \
  OP(88, setSerialNewLineSeq, QelValueSetFn) \
  OP(89, getSerialNewLineSeq, QelValueGetFn) \
  OP(90, setSolAccumInterval, QelValueSetFn) \
  OP(91, getSolAccumInterval, QelSolByteGetFn) \
  OP(92, setSolBaudRate, QelValueSetFn) \
  OP(93, getSolBaudRate, QelValueGetFn) \
  OP(94, setSolMinReqPriv, QelValueSetFn) \
  OP(95, getSolMinReqPriv, QelValueGetFn) \
  OP(96, setSolSendThld, QelValueSetFn) \
  OP(97, getSolSendThld, QelSolByteGetFn) \
  TODO(98, setQelIpv6Group) \
  TODO(99, getQelIpv6Group) \
  TODO(100, getQelIPv6ExtGroup) \
  TODO(101, setQelIPv6ExtGroup) \
  TODO(102, setQelIPSecGroup) \
  TODO(103, getQelIPSecGroup) \
  TODO(104, setQelIkeGroup) \
  TODO(105, getQelIkeGroup) \
  TODO(106, getQelIPv6URLGroup) \
  TODO(107, setQelIPv6URLGroup) \
  TODO(108, setQelNicLinkSetGroup) \
  TODO(109, getQelNicLinkSetGroup) \
  TODO(110, setQelNicTeamingGroup) \
  TODO(111, getQelNicTeamingGroup) \
  TODO(112, setQelLanTuneGroup) \
  TODO(113, getQelLanTuneGroup) \
  OP(114, setQelUserPriv, QelUserPrivSetFn) \
  OP(115, getQelUserPriv, QelUserPrivGetFn) \
  OP(116, setQelSnmpGroup, QelGroupSetFn<QelSnmpGroup>) \
  OP(117, getQelSnmpGroup, QelGroupGetFn<QelSnmpGroup>) \
  TODO(118, setQelDnsDdnsGroup) \
  TODO(119, getQelDnsDdnsGroup) \
  OP(120, setQelAdCfg, QelGroupSetFn<QelAdCfg>) \
  OP(121, getQelAdCfg, QelGroupGetFn<QelAdCfg>) \
  OP(122, setQelLDAPCfg, QelGroupSetFn<QelLDAPCfg>) \
  OP(123, getQelLDAPCfg, QelGroupGetFn<QelLDAPCfg>) \
  OP(124, setQelUdCfg, QelIndexedGroupSetFn<QelUdCfg>) \
  OP(125, getQelUdCfg, QelIndexedGroupGetFn<QelUdCfg>) \
  OP(126, setQelSmartCardCfg, QelGroupSetFn<QelSmartCardCfg>) \
  OP(127, getQelSmartCardCfg, QelGroupGetFn<QelSmartCardCfg>) \
  OP(128, setQelSsadCfg, QelIndexedGroupSetFn<QelSsadCfg>) \
  OP(129, getQelSsadCfg, QelIndexedGroupGetFn<QelSsadCfg>) \
  OP(130, setQelLDAPRoleGroupCfg, QelIndexedGroupSetFn<QelLDAPRoleGroupCfg>) \
  OP(131, getQelLDAPRoleGroupCfg, QelIndexedGroupGetFn<QelLDAPRoleGroupCfg>) \
  OP(132, setQelEmailAlertCfg, QelIndexedGroupSetFn<QelEmailAlertCfg>) \
  OP(133, getQelEmailAlertCfg, QelIndexedGroupGetFn<QelEmailAlertCfg>) \
  OP(134, setQelSslCfg, QelGroupSetFn<QelSslCfg>) \
  OP(135, getQelSslCfg, QelGroupGetFn<QelSslCfg>) \
  OP(136, setQelSshCfg, QelGroupSetFn<QelSshCfg>) \
  OP(137, getQelSshCfg, QelGroupGetFn<QelSshCfg>) \
  OP(138, setQelTelnetCfg, QelGroupSetFn<QelTelnetCfg>) \
  OP(139, getQelTelnetCfg, QelGroupGetFn<QelTelnetCfg>) \
  OP(140, setQelWebServerCfg, QelGroupSetFn<QelWebServerCfg>) \
  OP(141, getQelWebServerCfg, QelGroupGetFn<QelWebServerCfg>) \
  OP(142, setQelCrCfg, QelGroupSetFn<QelCrCfg>) \
  OP(143, getQelCrCfg, QelGroupGetFn<QelCrCfg>) \
  OP(144, QelSetQelPostConsRedDisable, QelGroupSetFn<QelConsRedDisable>) \
  OP(145, QelGetQelPostConsRedDisable, QelGroupGetFn<QelConsRedDisable>) \
  OP(146, QelSetQelLocalConsredDisable, QelGroupSetFn<QelConsRedDisable>) \
  OP(147, QelGetQelLocalConsredDisable, QelGroupGetFn<QelConsRedDisable>) \
  OP(148, setQelVmCfg, QelGroupSetFn<QelVmCfg>) \
  OP(149, getQelVmCfg, QelGroupGetFn<QelVmCfg>) \
  OP(150, getQelStatus, QelIpmiGetQelStatusFn) \
  EMPTY(151) \
  OP(152, getQelInfo, QelGroupGetFn<QelInfo>) \
  TODO(153, getQelPostResult) \
  OP(154, setQelFwUpdate, QelGroupSetFn<QelFwUpdate>) \
  OP(155, getQelFwUpdate, QelGroupGetFn<QelFwUpdate>) \
  TODO(156, qelStartTftpFwUpdate) \
  TODO(157, qelResetVmkeySize) \
  OP(158, setQelSerialShell, QelGroupSetFn<QelSerialShell>) \
  OP(159, getQelSerialShell, QelGroupGetFn<QelSerialShell>) \
  OP(160, setQelMisc, QelGroupSetFn<QelMisc>) \
  OP(161, getQelMisc, QelGroupGetFn<QelMisc>) \
  OP(162, setQelTimeZoneGroup, QelGroupSetFn<QelTimeZoneGroup>) \
  OP(163, getQelTimeZoneGroup, QelGroupGetFn<QelTimeZoneGroup>) \
  OP(164, setQelOobSecurity, QelGroupSetFn<QelOobSecurity>) \
  OP(165, getQelOobSecurity, QelGroupGetFn<QelOobSecurity>) \
  TODO(166, getQelSessionInfo) \
  TODO(167, getQelCoredump) \
  TODO(168, getQellogRecordCount) \
  TODO(169, getQellogRecord) \
  TODO(170, getQellog) \
  TODO(171, getQelTracelogRecordCount) \
  TODO(172, getQelTracelogRecord) \
  TODO(173, getQelTracelog) \
  TODO(174, qelGenerateCsr) \
  TODO(175, getQelCsr) \
  TODO(176, getQelCsrStatus) \
  TODO(177, getQelServerCert) \
  TODO(178, getQelServerCertView) \
  TODO(179, setQelServerCert) \
  TODO(180, setQelServerKey) \
  TODO(181, setQelUserCert) \
  TODO(182, setQelUserCaCert) \
  TODO(183, getQelUserCertView) \
  TODO(184, getQelUserCaCertView) \
  TODO(185, getQelCaCert) \
  TODO(186, getQelCaCertView) \
  TODO(187, setQelCaCert) \
  TODO(188, setKrbKeytab) \
  OP(189, setQelPKSSH, QelPKSSHSetFn) \
  OP(190, getQelPKSSH, QelPKSSHGetFn) \
  TODO(191, qelHardReset) \
  TODO(192, qelSoftReset) \
  TODO(193, qelGracefulReset) \
  TODO(194, qelResetCfgToDefault) \
  TODO(195, qelClearQellog) \
  TODO(196, qelClearCoredump) \
  TODO(197, qelStartFwupdatePhase1) \
  TODO(198, qelStartFwUpdatePhase2) \
  TODO(199, getQelFwUpdateStatus) \
  TODO(200, getQelFwUpdateRollback) \
  TODO(201, qelTestEmailAlert) \
  TODO(202, qelClrAsrScreen) \
  TODO(203, qelVmDisconnect) \
  TODO(204, getQelPowerGroupStatus) \
  TODO(205, getQelPowerGroupAvailable) \
  TODO(206, getQelPowerGroupConsumption) \
  TODO(207, getQelPowerGroupMin) \
  TODO(208, getQelPowerGroupMax) \
  TODO(209, getQelPowerGroupCapWatts) \
  TODO(210, getQelPowerGroupPeakPower) \
  TODO(211, getQelPowerGroupPeakTime) \
  TODO(212, getQelPowerGroupEnabled) \
  TODO(213, clearQelPowerData) \
  TODO(214, setQelPowerGroupCapWatts) \
  TODO(215, enableQelPowerGroupCap) \
  TODO(216, getQelPowerGetLastMinAvg) \
  TODO(217, getQelPowerGetLastHourAvg) \
  TODO(218, getQelPowerGetLastDayAvg) \
  TODO(219, getQelPowerGetLastWeekAvg) \
  TODO(220, getQelPowerGetLastHourMinPower) \
  TODO(221, getQelPowerGetLastHourMinTime) \
  TODO(222, getQelPowerGetLastHourMaxPower) \
  TODO(223, getQelPowerGetLastHourMaxTime) \
  TODO(224, getQelPowerGetLastDayMinPower) \
  TODO(225, getQelPowerGetLastDayMinTime) \
  TODO(226, getQelPowerGetLastDayMaxPower) \
  TODO(227, getQelPowerGetLastDayMaxTime) \
  TODO(228, getQelPowerGetLastWeekMinPower) \
  TODO(229, getQelPowerGetLastWeekMinTime) \
  TODO(230, getQelPowerGetLastWeekMaxPower) \
  TODO(231, getQelPowerGetLastWeekMaxTime) \
  TODO(232, getQelPowerGetInstHeadroom) \
  TODO(233, getQelPowerGetPeakHeadroom) \
  TODO(234, getQelPowerActualAmperage) \
  TODO(235, getQelPowerCumulPower) \
  TODO(236, getQelPowerCumulPowTimeStamp) \
  TODO(237, getQelPowerPeakAmp) \
  TODO(238, getQelPowerPeakAmpTimeStamp) \
  TODO(239, setPowerPeakPowerClear) \
  TODO(240, setQelPowerCumulPowerClear) \
  TODO(241, getQelPciePowerAllocation) \
  TODO(242, setQelPciePowerAllocation) \
  TODO(243, getQelPowerSupplyMaxInPower) \
  TODO(244, getQelPowerSupplyMaxOpPower) \
  TODO(245, getQelPowerSupplyFwVer) \
  TODO(246, getQelPowerSupplyStatus) \
  TODO(247, getQelPowerSupplyCurrDraw) \
  TODO(248, getQelPowerSupplyType) \
  TODO(249, getQelKinletSDSize) \
  EMPTY(250) \
  TODO(251, getQelKinletSDAvailableSize) \
  TODO(252, getQelKinletSDHealth) \
  TODO(253, getQelKinletSDType) \
  TODO(254, getQelKinletSDEnabled) \
  TODO(255, setQelKinletSDEnable) \
  EMPTY(256) \
  TODO(257, getQelKinletSDWriteProtect) \
  TODO(258, getQelKinletSDBootPartition) \
  TODO(259, setQelKinletSDBootPartition) \
  TODO(260, getQelKinletSDStatus) \
  TODO(261, getQelKinletSDInitialized) \
  TODO(262, getQelKinletSDPresent) \
  TODO(263, getKinletPartitionSize) \
  TODO(264, getKinletPartitionEmulationType) \
  TODO(265, getKinletPartitionOSVolLabel) \
  EMPTY(266) \
  EMPTY(267) \
  TODO(268, getKinletPartitionFormatType) \
  TODO(269, getKinletPartitionAccessType) \
  TODO(270, setKinletPartitionAccessType) \
  TODO(271, getKinletPartitionAttachState) \
  TODO(272, setKinletPartitionAttach) \
  TODO(273, setKinletPartitionDetach) \
  TODO(274, getQelKinletPartitionStatus) \
  TODO(275, getQelKinletPartitionStatusIndex) \
  TODO(276, getQelKinletPartitionIndexInfo) \
  TODO(277, kinletPartitionCreate) \
  TODO(278, kinletPartitionDelete) \
  OP(279, getQelVMediaSharingGroup, QelGroupGetFn<QelVMediaSharingGroup>) \
  OP(280, setQelVMediaSharingGroup, QelGroupSetFn<QelVMediaSharingGroup>) \
  OP(281, getQelRemoteSysLogGroup, QelGroupGetFn<QelRemoteSysLogGroup>) \
  OP(282, setQelRemoteSysLogGroup, QelGroupSetFn<QelRemoteSysLogGroup>) \
  TODO(283, getPetIpv6AlertDest) \
  TODO(284, setPetIpv6AlertDest) \
  OP(285, QelSetQelPostConfigDisable, QelGroupSetFn<QelConfigDisable>) \
  OP(286, QelGetQelPostConfigDisable, QelGroupGetFn<QelConfigDisable>) \
  OP(287, QelSetQelLocalConfigDisable, QelGroupSetFn<QelConfigDisable>) \
  OP(288, QelGetQelLocalConfigDisable, QelGroupGetFn<QelConfigDisable>) \
  DATA(289, pPrivateData) \
  OP(290, setQelAdSrvLookUp, QelGroupSetFn<QelAdSrvLookUp>) \
  OP(291, getQelAdSrvLookUp, QelGroupGetFn<QelAdSrvLookUp>) \
  TODO(292, getQelSensorRedundancyPolicy) \
  TODO(293, setQelSensorRedundancyPolicy) \
  TODO(294, getQelSensorRedundancyCap) \
  TODO(295, getQelSensorRedundancyStatus) \
  TODO(296, setQelSessionClose) \
  TODO(297, getNicSelection) \
  TODO(298, getLOMStatus) \
  OP(299, KcsPtQelCheckMw, QelIpmiKcsPtCheckMwFn) \
  TODO(300, KcsPtQelProcessCmd) \
  TODO(301, KcsPtQelTransferFile) \
  TODO(302, KcsPtQelReceiveFile) \
  OP(303, KcsPtSetDebug, QelIpmiSetDebugFn)
