// Linked with the whole routine library and without Qt Widgets (see CMakeLists.txt).
int main()
{
    return 0;
}
