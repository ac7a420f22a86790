// The resources library holds only compiled-in data; this unit gives the archive a member.
namespace lanheng_resources_anchor {
int anchor = 0;
}
