"""Links planted by another user in a world-writable sticky folder (as /tmp
is), for tests that run kovadi as root and name such a link as the file to
write. The folder is the test's own, never the real /tmp.

    shared = SharedFolder(tmp)
    link, victim = shared.plant("all.cfg")
    ... run kovadi with link ...
    shared.assert_untouched(test, link, victim)
"""
import os
import pwd

NOBODY = pwd.getpwnam("nobody")
# Where the kernel guards links itself, it refuses a read through a planted
# link (config -f) before kovadi's own rule for the write is reached.
KERNEL_GUARDS_LINKS = open("/proc/sys/fs/protected_symlinks").read().strip() != "0"
VICTIM_TEXT = b"root's own file\n"


def refusal(link):
    """kovadi's message (without the "ERROR: " lead) for a link it does not follow."""
    return "Not following the link %s: it belongs to another user in a world-writable sticky folder." % link


class SharedFolder:
    def __init__(self, parent, name="shared", owner=0, mode=0o1777):
        self.dir = os.path.join(parent, name)
        os.mkdir(self.dir)
        os.chown(self.dir, owner, NOBODY.pw_gid if owner == NOBODY.pw_uid else 0)
        os.chmod(self.dir, mode)
        # The file a planted link points at: root's, outside the folder.
        self.victims = os.path.join(parent, name + "-victims")
        os.mkdir(self.victims, 0o755)

    def plant(self, name, owner=None, content=VICTIM_TEXT):
        """A link `name` in the folder, owned by `owner` (nobody by default),
        naming a root-owned file that holds `content`; (link, file)."""
        victim = os.path.join(self.victims, name)
        with open(victim, "wb") as f:
            f.write(content)
        os.chmod(victim, 0o644)
        link = os.path.join(self.dir, name)
        os.symlink(victim, link)
        uid = NOBODY.pw_uid if owner is None else owner
        os.lchown(link, uid, NOBODY.pw_gid if uid == NOBODY.pw_uid else 0)
        return link, victim

    def assert_untouched(self, test, link, victim, content=VICTIM_TEXT):
        """The link is still the link, the file it names as it was, and
        nothing else was left in either folder."""
        test.assertTrue(os.path.islink(link))
        test.assertEqual(os.readlink(link), victim)
        with open(victim, "rb") as f:
            test.assertEqual(f.read(), content)
        test.assertEqual(os.stat(victim).st_mode & 0o7777, 0o644)
        test.assertEqual(os.listdir(self.dir), [os.path.basename(link)])
        test.assertEqual(os.listdir(self.victims), [os.path.basename(victim)])
