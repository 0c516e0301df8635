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

// Lists the table's rows once and generates nothing by itself: whoever expands it passes one macro
// per row kind and gets the rows back in this order, for instance as struct members. A slot's real
// position comes from the order of the rows, so the written number has to be kept equal to it;
// inserting or dropping a row shifts all later ones. Unused positions therefore stay as EMPTY
// rows. A type goes through as one macro argument, so it can't hold a bare comma, as a template
// with two arguments would. Every row but the last needs its trailing backslash.
#define QELIPMI_SLOTS(OP, TODO, EMPTY, DATA) \
  OP(0, getSysInfo, QelIpmiGetSysInfoFn) \
  OP(1, getBiosVersion, QelIpmiGetSysTextFn) \
  OP(2, getHostname, QelIpmiGetSysTextFn) \
  OP(3, getOsName, QelIpmiGetSysTextFn) \
  OP(4, getBmcInfo, QelIpmiGetBmcInfoFn) \
  OP(5, getWatchdogTimer, QelIpmiGetBytesFn) \
  OP(6, getNumbOfSdrEntries, QelIpmiCount16Fn) \
  OP(7, getFirstSdrRecordNum, QelIpmiCount16Fn) \
  OP(8, getSdr, QelIpmiGetSdrFn) \
  OP(9, getSelTime, QelIpmiGetSelTimeFn) \
  OP(10, getNumbOfSelEntries, QelIpmiCount16Fn) \
  OP(11, getFirstSelRecordID, QelIpmiCount16Fn) \
  OP(12, getSel, QelIpmiGetSelFn) \
  OP(13, convertSelToString, QelIpmiConvertSelFn) \
  OP(14, clearSel, QelIpmiClearSelFn) \
  OP(15, getChassisStatus, QelIpmiGetBytesFn) \
  OP(16, executeChassisCtrl, QelIpmiChassisCtrlFn) \
  OP(17, setLanChanState, QelLanWordSetFn) \
  OP(18, getLanChanState, QelLanWordGetFn) \
  OP(19, setLanChanPrivLimit, QelLanWordSetFn) \
  OP(20, getLanChanPrivLimit, QelLanWordGetFn) \
  OP(21, setPetState, QelLanWordSetFn) \
  OP(22, getPetState, QelLanWordGetFn) \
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
  OP(49, setLanPetCommunityName, QelLanTextSetFn) \
  OP(50, getLanPetCommunityName, QelLanTextGetFn) \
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
  OP(114, setQelUserPriv, QelUserPrivSetFn) \
  OP(115, getQelUserPriv, QelUserPrivGetFn) \
  OP(116, setQelSnmpGroup, QelGroupSetFn<QelSnmpGroup>) \
  OP(117, getQelSnmpGroup, QelGroupGetFn<QelSnmpGroup>) \
  OP(118, setQelDnsDdnsGroup, QelGroupSetFn<QelDnsDdnsGroup>) \
  OP(119, getQelDnsDdnsGroup, QelGroupGetFn<QelDnsDdnsGroup>) \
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
  OP(164, setQelOobSecurity, QelGroupSetFn<QelOobSecurity>) \
  OP(165, getQelOobSecurity, QelGroupGetFn<QelOobSecurity>) \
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
  OP(189, setQelPKSSH, QelIpmiSetPKSSHFn) \
  OP(190, getQelPKSSH, QelIpmiGetPKSSHFn) \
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
  OP(290, setQelAdSrvLookUp, QelGroupSetFn<QelAdSrvLookUp>) \
  OP(291, getQelAdSrvLookUp, QelGroupGetFn<QelAdSrvLookUp>) \
  OP(292, getQelSensorRedundancyPolicy, QelIpmiIndexedByteFn) \
  OP(293, setQelSensorRedundancyPolicy, QelIpmiSetRedundancyFn) \
  OP(294, getQelSensorRedundancyCap, QelIpmiIndexedByteFn) \
  OP(295, getQelSensorRedundancyStatus, QelIpmiIndexedByteFn) \
  OP(296, setQelSessionClose, QelIpmiSessionCloseFn) \
  OP(297, getNicSelection, QelIpmiByteFn) \
  OP(298, getLOMStatus, QelIpmiByteFn) \
  OP(299, KcsPtQelCheckMw, QelIpmiKcsPtCheckMwFn) \
  OP(300, KcsPtQelProcessCmd, QelIpmiKcsPtProcessCmdFn) \
  OP(301, KcsPtQelTransferFile, QelIpmiKcsPtTransferFileFn) \
  OP(302, KcsPtQelReceiveFile, QelIpmiKcsPtReceiveFileFn) \
  OP(303, KcsPtSetDebug, QelIpmiSetDebugFn)
