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
  OP(0, getSysInfo, QelIpmiGetSysInfoFn) \
  OP(1, getBiosVersion, QelIpmiGetSysTextFn) \
  OP(2, getHostname, QelIpmiGetSysTextFn) \
  OP(3, getOsName, QelIpmiGetSysTextFn) \
  OP(4, getBmcInfo, QelIpmiGetBmcInfoFn) \
  OP(5, getWatchdogTimer, QelIpmiGetBytesFn) \
  TODO(6, getNumbOfSdrEntries) \
  TODO(7, getFirstSdrRecordNum) \
  TODO(8, getSdr) \
  OP(9, getSelTime, QelIpmiGetSelTimeFn) \
  TODO(10, getNumbOfSelEntries) \
  TODO(11, getFirstSelRecordID) \
  TODO(12, getSel) \
  TODO(13, convertSelToString) \
  TODO(14, clearSel) \
  OP(15, getChassisStatus, QelIpmiGetBytesFn) \
  OP(16, executeChassisCtrl, QelIpmiChassisCtrlFn) \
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
  TODO(114, setQelUserPriv) \
  TODO(115, getQelUserPriv) \
  OP(116, setQelSnmpGroup, QelGroupSetFn<QelSnmpGroup>) \
  OP(117, getQelSnmpGroup, QelGroupGetFn<QelSnmpGroup>) \
  TODO(118, setQelDnsDdnsGroup) \
  TODO(119, getQelDnsDdnsGroup) \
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
  OP(153, getQelPostResult, QelIpmiPostResultFn) \
  OP(154, setQelFwUpdate, QelGroupSetFn<QelFwUpdate>) \
  OP(155, getQelFwUpdate, QelGroupGetFn<QelFwUpdate>) \
  OP(156, qelStartTftpFwUpdate, QelIpmiActionFn) \
  OP(157, qelResetVmkeySize, QelIpmiActionFn) \
  OP(158, setQelSerialShell, QelGroupSetFn<QelSerialShell>) \
  OP(159, getQelSerialShell, QelGroupGetFn<QelSerialShell>) \
  OP(160, setQelMisc, QelGroupSetFn<QelMisc>) \
  OP(161, getQelMisc, QelGroupGetFn<QelMisc>) \
  OP(162, setQelTimeZoneGroup, QelGroupSetFn<QelTimeZoneGroup>) \
  OP(163, getQelTimeZoneGroup, QelGroupGetFn<QelTimeZoneGroup>) \
  TODO(164, setQelOobSecurity) \
  TODO(165, getQelOobSecurity) \
  OP(166, getQelSessionInfo, QelIpmiSessionInfoFn) \
  OP(167, getQelCoredump, QelIpmiFileFn) \
  OP(168, getQellogRecordCount, QelIpmiLogCountFn) \
  OP(169, getQellogRecord, QelIpmiLogRecordFn) \
  OP(170, getQellog, QelIpmiLogWholeFn) \
  OP(171, getQelTracelogRecordCount, QelIpmiLogCountFn) \
  OP(172, getQelTracelogRecord, QelIpmiLogRecordFn) \
  OP(173, getQelTracelog, QelIpmiLogWholeFn) \
  OP(174, qelGenerateCsr, QelIpmiActionFn) \
  OP(175, getQelCsr, QelIpmiFileFn) \
  OP(176, getQelCsrStatus, QelIpmiCsrStatusFn) \
  OP(177, getQelServerCert, QelIpmiFileFn) \
  OP(178, getQelServerCertView, QelIpmiFileFn) \
  OP(179, setQelServerCert, QelIpmiFileFn) \
  OP(180, setQelServerKey, QelIpmiFileFn) \
  OP(181, setQelUserCert, QelIpmiFileFn) \
  OP(182, setQelUserCaCert, QelIpmiFileFn) \
  OP(183, getQelUserCertView, QelIpmiFileFn) \
  OP(184, getQelUserCaCertView, QelIpmiFileFn) \
  OP(185, getQelCaCert, QelIpmiFileFn) \
  OP(186, getQelCaCertView, QelIpmiFileFn) \
  OP(187, setQelCaCert, QelIpmiFileFn) \
  OP(188, setKrbKeytab, QelIpmiFileFn) \
  TODO(189, setQelPKSSH) \
  TODO(190, getQelPKSSH) \
  OP(191, qelHardReset, QelIpmiActionFn) \
  OP(192, qelSoftReset, QelIpmiActionFn) \
  OP(193, qelGracefulReset, QelIpmiActionFn) \
  OP(194, qelResetCfgToDefault, QelIpmiActionFn) \
  OP(195, qelClearQellog, QelIpmiActionFn) \
  OP(196, qelClearCoredump, QelIpmiActionFn) \
  OP(197, qelStartFwupdatePhase1, QelIpmiActionFn) \
  OP(198, qelStartFwUpdatePhase2, QelIpmiActionFn) \
  OP(199, getQelFwUpdateStatus, QelIpmiFwUpdateStatusFn) \
  OP(200, getQelFwUpdateRollback, QelIpmiFwRollbackFn) \
  OP(201, qelTestEmailAlert, QelIpmiTestEmailFn) \
  OP(202, qelClrAsrScreen, QelIpmiActionFn) \
  OP(203, qelVmDisconnect, QelIpmiActionFn) \
  OP(204, getQelPowerGroupStatus, QelIpmiPowerByteFn) \
  OP(205, getQelPowerGroupAvailable, QelIpmiPowerU16Fn) \
  OP(206, getQelPowerGroupConsumption, QelIpmiPowerU16Fn) \
  OP(207, getQelPowerGroupMin, QelIpmiPowerU16Fn) \
  OP(208, getQelPowerGroupMax, QelIpmiPowerU16Fn) \
  OP(209, getQelPowerGroupCapWatts, QelIpmiPowerU16Fn) \
  OP(210, getQelPowerGroupPeakPower, QelIpmiPowerU16Fn) \
  OP(211, getQelPowerGroupPeakTime, QelIpmiPowerU32Fn) \
  OP(212, getQelPowerGroupEnabled, QelIpmiPowerByteFn) \
  OP(213, clearQelPowerData, QelIpmiPowerSetByteFn) \
  OP(214, setQelPowerGroupCapWatts, QelIpmiPowerSetU16Fn) \
  OP(215, enableQelPowerGroupCap, QelIpmiPowerSetByteFn) \
  OP(216, getQelPowerGetLastMinAvg, QelIpmiPowerU16Fn) \
  OP(217, getQelPowerGetLastHourAvg, QelIpmiPowerU16Fn) \
  OP(218, getQelPowerGetLastDayAvg, QelIpmiPowerU16Fn) \
  OP(219, getQelPowerGetLastWeekAvg, QelIpmiPowerU16Fn) \
  OP(220, getQelPowerGetLastHourMinPower, QelIpmiPowerU16Fn) \
  OP(221, getQelPowerGetLastHourMinTime, QelIpmiPowerU32Fn) \
  OP(222, getQelPowerGetLastHourMaxPower, QelIpmiPowerU16Fn) \
  OP(223, getQelPowerGetLastHourMaxTime, QelIpmiPowerU32Fn) \
  OP(224, getQelPowerGetLastDayMinPower, QelIpmiPowerU16Fn) \
  OP(225, getQelPowerGetLastDayMinTime, QelIpmiPowerU32Fn) \
  OP(226, getQelPowerGetLastDayMaxPower, QelIpmiPowerU16Fn) \
  OP(227, getQelPowerGetLastDayMaxTime, QelIpmiPowerU32Fn) \
  OP(228, getQelPowerGetLastWeekMinPower, QelIpmiPowerU16Fn) \
  OP(229, getQelPowerGetLastWeekMinTime, QelIpmiPowerU32Fn) \
  OP(230, getQelPowerGetLastWeekMaxPower, QelIpmiPowerU16Fn) \
  OP(231, getQelPowerGetLastWeekMaxTime, QelIpmiPowerU32Fn) \
  OP(232, getQelPowerGetInstHeadroom, QelIpmiPowerU16Fn) \
  OP(233, getQelPowerGetPeakHeadroom, QelIpmiPowerU16Fn) \
  OP(234, getQelPowerActualAmperage, QelIpmiPowerU16Fn) \
  OP(235, getQelPowerCumulPower, QelIpmiPowerU32Fn) \
  OP(236, getQelPowerCumulPowTimeStamp, QelIpmiPowerU32Fn) \
  OP(237, getQelPowerPeakAmp, QelIpmiPowerU16Fn) \
  OP(238, getQelPowerPeakAmpTimeStamp, QelIpmiPowerU32Fn) \
  OP(239, setPowerPeakPowerClear, QelIpmiPowerSetByteFn) \
  OP(240, setQelPowerCumulPowerClear, QelIpmiPowerSetByteFn) \
  OP(241, getQelPciePowerAllocation, QelIpmiPowerU16Fn) \
  OP(242, setQelPciePowerAllocation, QelIpmiPowerSetU16Fn) \
  OP(243, getQelPowerSupplyMaxInPower, QelIpmiSupplyU16Fn) \
  OP(244, getQelPowerSupplyMaxOpPower, QelIpmiSupplyU16Fn) \
  OP(245, getQelPowerSupplyFwVer, QelIpmiSupplyTextFn) \
  OP(246, getQelPowerSupplyStatus, QelIpmiSupplyByteFn) \
  OP(247, getQelPowerSupplyCurrDraw, QelIpmiSupplyU16Fn) \
  OP(248, getQelPowerSupplyType, QelIpmiSupplyU16Fn) \
  OP(249, getQelKinletSDSize, KinletU32Fn) \
  EMPTY(250) \
  OP(251, getQelKinletSDAvailableSize, KinletU32Fn) \
  OP(252, getQelKinletSDHealth, KinletU32Fn) \
  OP(253, getQelKinletSDType, KinletU32Fn) \
  OP(254, getQelKinletSDEnabled, KinletU32Fn) \
  OP(255, setQelKinletSDEnable, KinletSetU32Fn) \
  EMPTY(256) \
  OP(257, getQelKinletSDWriteProtect, KinletU32Fn) \
  OP(258, getQelKinletSDBootPartition, KinletBootGetFn) \
  OP(259, setQelKinletSDBootPartition, KinletBootSetFn) \
  OP(260, getQelKinletSDStatus, KinletOpStatusFn) \
  OP(261, getQelKinletSDInitialized, KinletU32Fn) \
  OP(262, getQelKinletSDPresent, KinletU32Fn) \
  OP(263, getKinletPartitionSize, KinletPartU32Fn) \
  OP(264, getKinletPartitionEmulationType, KinletPartU32Fn) \
  OP(265, getKinletPartitionOSVolLabel, KinletPartLabelFn) \
  EMPTY(266) \
  EMPTY(267) \
  OP(268, getKinletPartitionFormatType, KinletPartU32Fn) \
  OP(269, getKinletPartitionAccessType, KinletPartU32Fn) \
  OP(270, setKinletPartitionAccessType, KinletAccessSetFn) \
  OP(271, getKinletPartitionAttachState, KinletPartU32Fn) \
  OP(272, setKinletPartitionAttach, KinletMaskFn) \
  OP(273, setKinletPartitionDetach, KinletMaskFn) \
  OP(274, getQelKinletPartitionStatus, KinletAllStatusFn) \
  OP(275, getQelKinletPartitionStatusIndex, KinletIndexStatusFn) \
  OP(276, getQelKinletPartitionIndexInfo, KinletIndexInfoFn) \
  OP(277, kinletPartitionCreate, KinletCreateFn) \
  OP(278, kinletPartitionDelete, KinletMaskFn) \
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
  OP(292, getQelSensorRedundancyPolicy, QelIpmiIndexedByteFn) \
  OP(293, setQelSensorRedundancyPolicy, QelIpmiSetRedundancyFn) \
  OP(294, getQelSensorRedundancyCap, QelIpmiIndexedByteFn) \
  OP(295, getQelSensorRedundancyStatus, QelIpmiIndexedByteFn) \
  OP(296, setQelSessionClose, QelIpmiSessionCloseFn) \
  OP(297, getNicSelection, QelIpmiByteFn) \
  OP(298, getLOMStatus, QelIpmiByteFn) \
  OP(299, KcsPtQelCheckMw, QelIpmiKcsPtCheckMwFn) \
  TODO(300, KcsPtQelProcessCmd) \
  TODO(301, KcsPtQelTransferFile) \
  TODO(302, KcsPtQelReceiveFile) \
  OP(303, KcsPtSetDebug, QelIpmiSetDebugFn)
