#!/usr/bin/env python3
"""Active Directory, its standard-schema role groups, LDAP and the LDAP role
groups end to end: the built kovadi, as root, against the simulated controller."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase  # noqa: E402

SECRET = "Bind-Secret-77"
INVALID = "ERROR: The specified object value is not valid.\n"

DN254 = "cn=" + "d" * 245 + ",dc=ex"  # 254 characters
FILTER1024 = "(&(objectClass=person)(" + "f" * 999 + "))"
SERVER1024 = "ldap." + "s" * 1015 + ".com"
assert (len(DN254), len(FILTER1024), len(SERVER1024)) == (254, 1024, 1024)

AD_VALUES = [
    ("cfgADEnable", "1"), ("cfgADQelDomain", "corp.example.com"), ("cfgADQelName", "qel-rack4"),
    ("cfgADAuthTimeout", "300"), ("cfgADType", "2"), ("cfgADDomainController1", "dc1.corp.example.com"),
    ("cfgADDomainController2", "10.20.30.40"), ("cfgADDomainController3", "2001:db8::53"),
    ("cfgADGlobalCatalog1", "gc1.corp.example.com"), ("cfgADGlobalCatalog2", "10.20.30.41"),
    ("cfgADGlobalCatalog3", "my_gc.corp.example.com"), ("cfgADCertValidationEnable", "0"), ("cfgADSSOEnable", "1"),
    ("cfgADDcSRVLookupEnable", "1"), ("cfgADDcSRVLookupbyUserdomain", "1"),
    ("cfgADDcSRVLookupDomainName", "srv.corp.example.com"), ("cfgADGcSRVLookupEnable", "1"),
    ("cfgADGcRootDomain", "root.example.com"),
]
LDAP_VALUES = [
    ("cfgLdapEnable", "1"), ("cfgLdapServer", SERVER1024), ("cfgLdapPort", "389"), ("cfgLdapBaseDN", DN254),
    ("cfgLdapUserAttribute", "uid"), ("cfgLdapGroupAttribute", "member"), ("cfgLdapGroupAttributeIsDN", "0"),
    ("cfgLdapBindDN", "cn=reader,dc=corp,dc=example"), ("cfgLdapSearchFilter", FILTER1024),
    ("cfgLdapCertValidationEnable", "0"),
]


class Directory(KovadiTestCase):
    def set(self, group, obj, value, index=None):
        extra = ["-i", str(index)] if index is not None else []
        return self.kovadi("config", "-g", group, *extra, "-o", obj, value)

    def writes(self):
        return [l for l in self.log().splitlines() if l.startswith("ZQHIPMSetQELExtendedConfigParameter")]

    def fill_all(self):
        for obj, value in AD_VALUES:
            self.assertEqual(self.set("cfgActiveDirectory", obj, value)[0], 0, obj)
        for obj, value in LDAP_VALUES + [("cfgLdapBindPassword", SECRET)]:
            self.assertEqual(self.set("cfgLDAP", obj, value)[0], 0, obj)
        for i in range(1, 6):
            for obj, value in (("cfgSSADRoleGroupName", "admins%d" % i), ("cfgSSADRoleGroupDomain", "corp%d.example" % i),
                               ("cfgSSADRoleGroupPrivilege", str(0x1F0 + i))):
                self.assertEqual(self.set("cfgStandardSchema", obj, value, i)[0], 0, obj)
            dn = ("cn=g%d," % i) + "o" * (1024 - 5)
            for obj, value in (("cfgLdapRoleGroupDN", dn[:1024]), ("cfgLdapRoleGroupPrivilege", "0x%x" % (0x100 + i))):
                self.assertEqual(self.set("cfgLdapRoleGroup", obj, value, i)[0], 0, obj)

    def test_each_group_set_object_by_object_and_read_back(self):
        self.fill_all()
        out = self.ok("getconfig", "-g", "cfgActiveDirectory")
        self.assertEqual(out, "".join("%s=%s\n" % kv for kv in AD_VALUES))
        out = self.ok("getconfig", "-g", "cfgLDAP")
        expect = ["%s=%s\n" % kv for kv in LDAP_VALUES]
        expect.insert(8, "# cfgLdapBindPassword=******** (Write-Only)\n")
        self.assertEqual(out, "".join(expect))
        for i in range(1, 6):
            self.assertEqual(self.ok("getconfig", "-g", "cfgStandardSchema", "-i", str(i)),
                             "# cfgSSADRoleGroupIndex=%d\ncfgSSADRoleGroupName=admins%d\n"
                             "cfgSSADRoleGroupDomain=corp%d.example\ncfgSSADRoleGroupPrivilege=0x%08x\n"
                             % (i, i, i, 0x1F0 + i))
            out = self.ok("getconfig", "-g", "cfgLdapRoleGroup", "-i", str(i))
            self.assertIn("cfgLdapRoleGroupDN=" + (("cn=g%d," % i) + "o" * 1019)[:1024] + "\n", out)
            self.assertIn("cfgLdapRoleGroupPrivilege=0x%08x\n" % (0x100 + i), out)
        self.assertEqual(self.ok("getconfig", "-g", "cfgLDAP", "-o", "cfgLdapSearchFilter"), FILTER1024 + "\n")

    def test_invalid_values_are_refused_before_any_request(self):
        cases = [
            ("cfgActiveDirectory", "cfgADDomainController1", "x", None, 2),
            ("cfgActiveDirectory", "cfgADDomainController2", "dc", None, 2),
            ("cfgActiveDirectory", "cfgADGlobalCatalog1", "a..b.com", None, 2),
            ("cfgActiveDirectory", "cfgADGlobalCatalog2", "gc 1.example", None, 2),
            ("cfgActiveDirectory", "cfgADDomainController3", "fe80::1", None, 2),
            ("cfgActiveDirectory", "cfgADAuthTimeout", "14", None, 2),
            ("cfgActiveDirectory", "cfgADAuthTimeout", "301", None, 2),
            ("cfgActiveDirectory", "cfgADType", "3", None, 2),
            ("cfgActiveDirectory", "cfgADQelName", "n" * 255, None, 2),
            ("cfgActiveDirectory", "cfgADEnable", "yes", None, 2),
            ("cfgLDAP", "cfgLdapBaseDN", DN254 + "x", None, 2),
            ("cfgLDAP", "cfgLdapSearchFilter", FILTER1024 + "x", None, 2),
            ("cfgLDAP", "cfgLdapServer", SERVER1024 + "x", None, 2),
            ("cfgLDAP", "cfgLdapPort", "0", None, 2),
            ("cfgLDAP", "cfgLdapPort", "65536", None, 2),
            ("cfgLDAP", "cfgLdapBindPassword", "p" * 255, None, 2),
            ("cfgLdapRoleGroup", "cfgLdapRoleGroupPrivilege", "512", 1, 2),
            ("cfgLdapRoleGroup", "cfgLdapRoleGroupPrivilege", "0x200", 1, 2),
            ("cfgLdapRoleGroup", "cfgLdapRoleGroupPrivilege", "-1", 1, 2),
            ("cfgLdapRoleGroup", "cfgLdapRoleGroupDN", "d" * 1025, 2, 2),
            ("cfgLdapRoleGroup", "cfgLdapRoleGroupDN", "x", 6, 2),
            ("cfgLdapRoleGroup", "cfgLdapRoleGroupDN", "x", 0, 2),
            ("cfgStandardSchema", "cfgSSADRoleGroupName", "x", 6, 2),
            ("cfgStandardSchema", "cfgSSADRoleGroupDomain", "d" * 255, 1, 2),
        ]
        self.qelsim("log", "clear")
        for group, obj, value, index, code in cases:
            with self.subTest(obj=obj, value=value[:20], index=index):
                rc, out, err = self.set(group, obj, value, index)
                self.assertEqual(rc, code, out + err)
                self.assertTrue(err.startswith("ERROR: "), err)
        self.assertEqual(self.writes(), [])
        rc, out, err = self.set("cfgActiveDirectory", "cfgADDomainController1", "x")
        self.assertEqual(err, INVALID)

    def test_bind_password_is_never_shown_nor_traced(self):
        rc, out, err = self.kovadi("-d", "config", "-g", "cfgLDAP", "-o", "cfgLdapBindPassword", SECRET)
        self.assertEqual(rc, 0, out + err)
        self.assertEqual(len(self.writes()), 1)
        texts = [out, err, self.log()]
        for args in (("getconfig", "-g", "cfgLDAP"), ("-d", "getconfig", "-g", "cfgLDAP"),
                     ("getconfig", "-g", "cfgLDAP", "-o", "cfgLdapBindPassword")):
            _, out, err = self.kovadi(*args)
            texts += [out, err]
        path = os.path.join(self.tmp, "ldap.cfg")
        self.ok("getconfig", "-f", path, "-g", "cfgLDAP")
        with open(path) as f:
            texts.append(f.read())
        for text in texts:
            self.assertNotIn(SECRET, text)
            self.assertNotIn(SECRET.encode().hex(" "), text)
        self.assertIn("# cfgLdapBindPassword=******** (Write-Only)\n", texts[-1])

    def test_maximum_length_round_trip_into_a_fresh_controller_is_an_empty_diff(self):
        self.fill_all()
        first, second = os.path.join(self.tmp, "a.cfg"), os.path.join(self.tmp, "b.cfg")
        groups = ("cfgActiveDirectory", "cfgLDAP", "cfgStandardSchema", "cfgLdapRoleGroup")
        texts = {}
        for group in groups:
            path = os.path.join(self.tmp, group + ".cfg")
            self.ok("getconfig", "-f", path, "-g", group)
            with open(path) as f:
                texts[group] = f.read()
        self.assertIn(FILTER1024, texts["cfgLDAP"])
        self.assertIn(SERVER1024, texts["cfgLDAP"])
        self.assertIn(DN254, texts["cfgLDAP"])
        self.assertEqual(texts["cfgLdapRoleGroup"].count("[cfgLdapRoleGroup]"), 5)
        self.seed(state=self.path("fresh"))
        for group in groups:
            with self.subTest(group=group):
                path = os.path.join(self.tmp, group + ".cfg")
                self.ok("config", "-f", path)
                self.ok("getconfig", "-f", second, "-g", group)
                with open(second) as f:
                    self.assertEqual(f.read(), texts[group])
        del first

    def test_indexed_role_groups_found_and_filled_by_config_file(self):
        path = os.path.join(self.tmp, "roles.cfg")
        with open(path, "w") as f:
            f.write("[cfgLdapRoleGroup]\ncfgLdapRoleGroupIndex=4\ncfgLdapRoleGroupDN=cn=ops,dc=corp\n"
                    "cfgLdapRoleGroupPrivilege=0x000001ff\n\n"
                    "[cfgStandardSchema]\ncfgSSADRoleGroupIndex=2\ncfgSSADRoleGroupName=ops\n"
                    "cfgSSADRoleGroupDomain=corp.example\ncfgSSADRoleGroupPrivilege=0x00000011\n")
        self.ok("config", "-f", path)
        out = self.ok("getconfig", "-g", "cfgLdapRoleGroup", "-i", "4")
        self.assertEqual(out, "# cfgLdapRoleGroupIndex=4\ncfgLdapRoleGroupDN=cn=ops,dc=corp\n"
                              "cfgLdapRoleGroupPrivilege=0x000001ff\n")
        self.assertIn("cfgSSADRoleGroupPrivilege=0x00000011\n", self.ok("getconfig", "-g", "cfgStandardSchema", "-i", "2"))
        self.assertIn("cfgLdapRoleGroupDN=\n", self.ok("getconfig", "-g", "cfgLdapRoleGroup", "-i", "3"))
        # A privilege beyond the class's range stops the file with its message.
        with open(path, "w") as f:
            f.write("[cfgLdapRoleGroup]\ncfgLdapRoleGroupIndex=1\ncfgLdapRoleGroupPrivilege=512\n")
        self.qelsim("log", "clear")
        rc, out, err = self.kovadi("config", "-f", path)
        self.assertNotEqual(rc, 0, out + err)
        self.assertEqual(self.writes(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
