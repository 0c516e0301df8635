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
  OP(17, setLanChanState, QelLanWordSetFn) \
  OP(18, getLanChanState, QelLanWordGetFn) \
  OP(19, setLanChanPrivLimit, QelLanWordSetFn) \
  OP(20, getLanChanPrivLimit, QelLanWordGetFn) \
  TODO(21, setPetState) \
  TODO(22, getPetState) \
  TODO(23, getPefTblEntry) \
  TODO(24, setPefTblEntryAction) \
  TODO(25, getPefTblEntryAction) \
  TODO(26, setPefTblEntryState) \
  TODO(27, getPefTblEntryState) \
  TODO(28, setPefAlertPolicyTblEntryState) \
  TODO(29, getPefAlertPolicyTblEntryState) \
  TODO(30, setSerialChanPrivLimit) \
  TODO(31, getSerialChanPrivLimit) \
  TODO(32, setUserIpmiLanState) \
  TODO(33, getUserIpmiLanState) \
  TODO(34, setUserIpmiLanPriv) \
  TODO(35, getUserIpmiLanPriv) \
  TODO(36, setUserIpmiSerialPriv) \
  TODO(37, getUserIpmiSerialPriv) \
  TODO(38, setUsername) \
  TODO(39, getUsername) \
  TODO(40, setPassword) \
  TODO(41, validateUser) \
  TODO(42, setUserState) \
  TODO(43, getUserState) \
  TODO(44, setUserIpmiSolState) \
  TODO(45, getUserIpmiSolState) \
  TODO(46, getMaxActiveSessions) \
  TODO(47, getNumbActiveSessions) \
  TODO(48, initiatePetAlertImmed) \
  TODO(49, setLanPetCommunityName) \
  TODO(50, getLanPetCommunityName) \
  TODO(51, setPetAlertDest) \
  TODO(52, getPetAlertDest) \
  OP(53, setNicGateway, QelLanBytesSetFn) \
  OP(54, getNicGateway, QelLanBytesGetFn) \
  OP(55, setNicIpAddr, QelLanBytesSetFn) \
  OP(56, getNicIpAddr, QelLanBytesGetFn) \
  OP(57, getNicMacAddr, QelLanBytesGetFn) \
  OP(58, setNicSubnetMask, QelLanBytesSetFn) \
  OP(59, getNicSubnetMask, QelLanBytesGetFn) \
  OP(60, setNicUseDhcpState, QelLanWordSetFn) \
  OP(61, getNicUseDhcpState, QelLanWordGetFn) \
  OP(62, setNicVlanState, QelLanWordSetFn) \
  OP(63, getNicVlanState, QelLanWordGetFn) \
  OP(64, setNicVlanID, QelLanVlanIdSetFn) \
  OP(65, getNicVlanID, QelLanVlanIdGetFn) \
  OP(66, setNicVlanPriority, QelLanByteSetFn) \
  OP(67, getNicVlanPriority, QelLanBytesGetFn) \
  OP(68, setChanSecurityKey, QelLanKeySetFn) \
  OP(69, getChanSecurityKey, QelLanKeyGetFn) \
  TODO(70, setSerialEchoCtrlState) \
  TODO(71, getSerialEchoCtrlState) \
  TODO(72, setSerialHandshakeState) \
  TODO(73, getSerialHandshakeState) \
  TODO(74, setSerialLineEditState) \
  TODO(75, getSerialLineEditState) \
  TODO(76, setSolState) \
  TODO(77, getSolState) \
  TODO(78, setSerialBaudRate) \
  TODO(79, getSerialBaudRate) \
  TODO(80, setSerialConnectMode) \
  TODO(81, getSerialConnectMode) \
  TODO(82, setSerialDelBkspState) \
  TODO(83, getSerialDelBkspState) \
  TODO(84, setSerialFlowCtrl) \
  TODO(85, getSerialFlowCtrl) \
  TODO(86, setSerialInputNewLineSeq) \
  TODO(87, getSerialInputNewLineSeq) \
  TODO(88, setSerialNewLineSeq) \
  TODO(89, getSerialNewLineSeq) \
  TODO(90, setSolAccumInterval) \
  TODO(91, getSolAccumInterval) \
  TODO(92, setSolBaudRate) \
  TODO(93, getSolBaudRate) \
  TODO(94, setSolMinReqPriv) \
  TODO(95, getSolMinReqPriv) \
  TODO(96, setSolSendThld) \
  TODO(97, getSolSendThld) \
  OP(98, setQelIpv6Group, QelIpv6GroupSetFn) \
  OP(99, getQelIpv6Group, QelGroupGetFn<QelIpv6Group>) \
  OP(100, getQelIPv6ExtGroup, QelGroupGetFn<QelIPv6ExtGroup>) \
  OP(101, setQelIPv6ExtGroup, QelGroupSetFn<QelIPv6ExtGroup>) \
  OP(102, setQelIPSecGroup, QelPolicySetFn<QelIPSecGroup>) \
  OP(103, getQelIPSecGroup, QelPolicyGetFn<QelIPSecGroup>) \
  OP(104, setQelIkeGroup, QelPolicySetFn<QelIkeGroup>) \
  OP(105, getQelIkeGroup, QelPolicyGetFn<QelIkeGroup>) \
  OP(106, getQelIPv6URLGroup, QelGroupGetFn<QelIPv6URLGroup>) \
  OP(107, setQelIPv6URLGroup, QelGroupSetFn<QelIPv6URLGroup>) \
  OP(108, setQelNicLinkSetGroup, QelGroupSetFn<QelNicLinkSetGroup>) \
  OP(109, getQelNicLinkSetGroup, QelGroupGetFn<QelNicLinkSetGroup>) \
  OP(110, setQelNicTeamingGroup, QelGroupSetFn<QelNicTeamingGroup>) \
  OP(111, getQelNicTeamingGroup, QelGroupGetFn<QelNicTeamingGroup>) \
  OP(112, setQelLanTuneGroup, QelGroupSetFn<QelLanTuneGroup>) \
  OP(113, getQelLanTuneGroup, QelGroupGetFn<QelLanTuneGroup>) \
  TODO(114, setQelUserPriv) \
  TODO(115, getQelUserPriv) \
  OP(116, setQelSnmpGroup, QelGroupSetFn<QelSnmpGroup>) \
  OP(117, getQelSnmpGroup, QelGroupGetFn<QelSnmpGroup>) \
  OP(118, setQelDnsDdnsGroup, QelGroupSetFn<QelDnsDdnsGroup>) \
  OP(119, getQelDnsDdnsGroup, QelGroupGetFn<QelDnsDdnsGroup>) \
  TODO(120, setQelAdCfg) \
  TODO(121, getQelAdCfg) \
  TODO(122, setQelLDAPCfg) \
  TODO(123, getQelLDAPCfg) \
  TODO(124, setQelUdCfg) \
  TODO(125, getQelUdCfg) \
  TODO(126, setQelSmartCardCfg) \
  TODO(127, getQelSmartCardCfg) \
  TODO(128, setQelSsadCfg) \
  TODO(129, getQelSsadCfg) \
  TODO(130, setQelLDAPRoleGroupCfg) \
  TODO(131, getQelLDAPRoleGroupCfg) \
  TODO(132, setQelEmailAlertCfg) \
  TODO(133, getQelEmailAlertCfg) \
  TODO(134, setQelSslCfg) \
  TODO(135, getQelSslCfg) \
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
  TODO(164, setQelOobSecurity) \
  TODO(165, getQelOobSecurity) \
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
  TODO(189, setQelPKSSH) \
  TODO(190, getQelPKSSH) \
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
  TODO(290, setQelAdSrvLookUp) \
  TODO(291, getQelAdSrvLookUp) \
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
