<?xml version="1.0" encoding="UTF-8"?>
<!--
  TarvelReport.xsl: the default style sheet of TarvelModel reports.

  Turns a report into one self-contained HTML page, a dashboard of the run:
  - a summary first: the status of every execution and engine in colour and
    in words, their metrics (durations among them), the counts of objects per
    type and per operation, of mappings, classes, attributes, metrics and
    data sources, the notifications per severity as a small inline chart,
    and the worst problems (the first problem groups, when they are fatal
    or errors), linked to where they are;
  - the problems: the notifications grouped by severity and code, the most
    severe first, then the most frequent, each with its count, first
    message, the number of distinct objects concerned and the first of them;
  - a table of contents;
  - the notifications, most severe first, each with the object it concerns
    (name, OID and a link to the object's row) and its message;
  - the engines with their status and metrics; the executions with their
    option groups (values, defaults, locked options marked) and metrics;
  - the objects grouped by class, the mappings, the data sources with their
    classes and class attributes.

  Every table shows at most max-rows rows (10000 by default, 0 for all) and
  says how many more the report holds. A table of objects or mappings with
  more rows shows first the objects that the notifications listed concern,
  so that their links lead to a row of the page; any other reference to an
  object whose row is not on the page is its name and OID, marked as such.
  A small inline script pages the tables (100 rows a page) and filters them
  by text and by operation or severity; without the script every row is
  shown. Nothing is fetched: the style, the script and the chart are all in
  the page.

  tarvel-report html applies this sheet to a copy of a large report that
  keeps only the rows the page shows; that copy carries the counts of the
  whole report, its problem groups and the names of objects it does not
  hold in an element of the page namespace (tp:Counts, the first child of
  the document element), which the sheet prefers to counting. A report given
  to xsltproc has no such element and the sheet counts and groups itself, so
  both give the same page.

  The same sheet makes the page of tarvel-report history from the document
  the tool gives it (tp:History): the runs of a series, their changes and
  the objects that failed again.

  XSLT 1.0 only, so that libxslt (xsltproc) and web browsers apply it.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:tp="urn:tarvel-report:page"
                xmlns:exsl="http://exslt.org/common"
                exclude-result-prefixes="tp exsl">

  <xsl:output method="html" encoding="UTF-8" indent="yes"
              doctype-system="about:legacy-compat"/>

  <xsl:strip-space elements="*"/>

  <!-- Rows per table; 0 shows every row. -->
  <xsl:param name="max-rows" select="10000"/>

  <xsl:variable name="limit"
                select="(number($max-rows) &gt; 0) * floor(number($max-rows))
                        + not(number($max-rows) &gt; 0) * 1000000000000"/>

  <!-- The counts of the whole report, when the tool trimmed it. -->
  <xsl:variable name="counts" select="/*/tp:Counts[1]"/>

  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>

  <!-- Keys, found through a hash of their values. libxslt copies the nodes
       of a value at each call of key(), so that a call costs as many steps
       as its value names nodes: keys are looked up where each value names
       few nodes, or once per value. -->
  <!-- Class objects and class attributes by the "Id" that references hold. -->
  <xsl:key name="class-by-id" match="ClassObject | ClassAttr" use="@Id"/>
  <xsl:key name="option-sets-by-execution" match="OptionSet" use="generate-id(ancestor::Execution[1])"/>
  <!-- Objects and mappings by their "Id", which from and to links hold. -->
  <xsl:key name="object-by-id" match="Object | BaseObject | Mapping" use="@Id"/>
  <!-- The notifications under an object, by the object they concern: the
       nearest object or mapping above them. -->
  <xsl:key name="notifications-by-object" match="Notification[ancestor::*[self::Object or self::BaseObject or self::Mapping]]"
           use="generate-id(ancestor::*[self::Object or self::BaseObject or self::Mapping][1])"/>
  <!-- Notifications by problem group: their severity ("Unknown" for one that
       is none of the six) and code; and by group and the object concerned. -->
  <xsl:key name="problem-group" match="Notification[not(/*/tp:Counts) and not(function-available('exsl:node-set'))]"
           use="concat(substring(@Sev, 1, 99 * (@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')),
                       substring('Unknown', 1, 99 * not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')),
                       '|', @Name)"/>
  <xsl:key name="problem-group-object" match="Notification[not(/*/tp:Counts)][ancestor::*[self::Object or self::BaseObject or self::Mapping]]"
           use="concat(substring(@Sev, 1, 99 * (@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')),
                       substring('Unknown', 1, 99 * not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')),
                       '|', @Name, '|', generate-id(ancestor::*[self::Object or self::BaseObject or self::Mapping][1]))"/>
  <!-- Notifications by their generated id, for the grouping by sorting. -->
  <xsl:key name="notification-by-id" match="Notification[not(/*/tp:Counts) and function-available('exsl:node-set')]"
           use="generate-id()"/>
  <!-- The objects a trimmed report's links lead to that it does not hold. -->
  <xsl:key name="reference-by-id" match="tp:Ref" use="@id"/>

  <!-- The rows of the tables, each found in one pass over the document. -->
  <xsl:variable name="allObjects" select="//*[self::Object or self::BaseObject]"/>
  <xsl:variable name="allNotifications" select="//Notification"/>
  <xsl:variable name="sevFatal" select="$allNotifications[@Sev = 'Fatal']"/>
  <xsl:variable name="sevError" select="$allNotifications[@Sev = 'Error']"/>
  <xsl:variable name="sevWarning" select="$allNotifications[@Sev = 'Warning']"/>
  <xsl:variable name="sevInfo" select="$allNotifications[@Sev = 'Info']"/>
  <xsl:variable name="sevDebug" select="$allNotifications[@Sev = 'Debug']"/>
  <xsl:variable name="sevTrace" select="$allNotifications[@Sev = 'Trace']"/>
  <xsl:variable name="sevOther"
                select="$allNotifications[not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')]"/>
  <xsl:variable name="allMappings" select="//Mapping"/>

  <!-- The notifications the page lists: the most severe first, max-rows in
       all. Each severity is listed whole, in part (its first ones, up to
       lastListed) or not at all; q... is the room left for a severity. -->
  <xsl:variable name="qFatal" select="$limit"/>
  <xsl:variable name="qError" select="$qFatal - count($sevFatal)"/>
  <xsl:variable name="qWarning" select="$qError - count($sevError)"/>
  <xsl:variable name="qInfo" select="$qWarning - count($sevWarning)"/>
  <xsl:variable name="qDebug" select="$qInfo - count($sevInfo)"/>
  <xsl:variable name="qTrace" select="$qDebug - count($sevDebug)"/>
  <xsl:variable name="qUnknown" select="$qTrace - count($sevTrace)"/>
  <xsl:variable name="listedSeveritiesText">
    <xsl:text>|</xsl:text>
    <xsl:if test="$qFatal &gt;= count($sevFatal)">Fatal|</xsl:if>
    <xsl:if test="$qError &gt;= count($sevError)">Error|</xsl:if>
    <xsl:if test="$qWarning &gt;= count($sevWarning)">Warning|</xsl:if>
    <xsl:if test="$qInfo &gt;= count($sevInfo)">Info|</xsl:if>
    <xsl:if test="$qDebug &gt;= count($sevDebug)">Debug|</xsl:if>
    <xsl:if test="$qTrace &gt;= count($sevTrace)">Trace|</xsl:if>
    <xsl:if test="$qUnknown &gt;= count($sevOther)">Unknown|</xsl:if>
  </xsl:variable>
  <xsl:variable name="listedSeverities" select="string($listedSeveritiesText)"/>
  <xsl:variable name="partlyListedText">
    <xsl:choose>
      <xsl:when test="$qFatal &gt; 0 and $qFatal &lt; count($sevFatal)">Fatal</xsl:when>
      <xsl:when test="$qError &gt; 0 and $qError &lt; count($sevError)">Error</xsl:when>
      <xsl:when test="$qWarning &gt; 0 and $qWarning &lt; count($sevWarning)">Warning</xsl:when>
      <xsl:when test="$qInfo &gt; 0 and $qInfo &lt; count($sevInfo)">Info</xsl:when>
      <xsl:when test="$qDebug &gt; 0 and $qDebug &lt; count($sevDebug)">Debug</xsl:when>
      <xsl:when test="$qTrace &gt; 0 and $qTrace &lt; count($sevTrace)">Trace</xsl:when>
      <xsl:when test="$qUnknown &gt; 0 and $qUnknown &lt; count($sevOther)">Unknown</xsl:when>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="partlyListed" select="string($partlyListedText)"/>
  <xsl:variable name="lastListed"
                select="$sevFatal[$partlyListed = 'Fatal'][$qFatal] | $sevError[$partlyListed = 'Error'][$qError]
                        | $sevWarning[$partlyListed = 'Warning'][$qWarning] | $sevInfo[$partlyListed = 'Info'][$qInfo]
                        | $sevDebug[$partlyListed = 'Debug'][$qDebug] | $sevTrace[$partlyListed = 'Trace'][$qTrace]
                        | $sevOther[$partlyListed = 'Unknown'][$qUnknown]"/>

  <!-- ==== Problem groups ================================================ -->

  <!-- The notifications grouped by severity and code. The tool gives the
       groups of the whole report in tp:Group elements; without them the
       sheet groups the notifications itself.

       Where the processor has exsl:node-set (xsltproc), by sorting, in
       time about linear in the notifications: one row per notification
       (its group k, t 0 when it is the first of its group on its object
       and 1 otherwise, its place i and id g), sorted by group, t and place,
       so that each group is one run, its first objects first in report
       order; the first row of each (group, t) run, with the following ones
       that a group names as examples; then one element per group with its
       count and objects from the places p of the runs. -->
  <xsl:variable name="source" select="/"/>
  <xsl:variable name="groupRowsText">
    <xsl:if test="not($counts) and function-available('exsl:node-set')">
      <xsl:for-each select="$allNotifications">
        <xsl:variable name="group" select="concat(concat(substring(@Sev, 1, 99 * (@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')), substring('Unknown', 1, 99 * not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace'))), '|', @Name)"/>
        <n k="{$group}" i="{position()}" g="{generate-id()}"
           t="{1 - (boolean(ancestor::*[self::Object or self::BaseObject or self::Mapping]) and generate-id() = generate-id(key('problem-group-object', concat($group, '|', generate-id(ancestor::*[self::Object or self::BaseObject or self::Mapping][1])))[1]))}"/>
      </xsl:for-each>
    </xsl:if>
  </xsl:variable>
  <xsl:variable name="groupSortedText">
    <xsl:if test="not($counts) and function-available('exsl:node-set')">
      <xsl:for-each select="exsl:node-set($groupRowsText)/n">
        <xsl:sort select="@k"/>
        <xsl:sort select="@t" data-type="number"/>
        <xsl:sort select="@i" data-type="number"/>
        <n k="{@k}" t="{@t}" i="{@i}" g="{@g}" p="{position()}"/>
      </xsl:for-each>
    </xsl:if>
  </xsl:variable>
  <!-- Each step looks at a row's neighbours only through a step of the
       form axis::n[number], which libxml2 takes in one step. -->
  <xsl:variable name="groupRunsText">
    <xsl:if test="not($counts) and function-available('exsl:node-set')">
      <xsl:for-each select="exsl:node-set($groupSortedText)/n[not(@k = preceding-sibling::n[1]/@k and @t = preceding-sibling::n[1]/@t)]">
        <n k="{@k}" t="{@t}" i="{@i}" g="{@g}" p="{@p}">
          <xsl:if test="@t = 0">
            <xsl:for-each select="(. | following-sibling::n[1] | following-sibling::n[2] | following-sibling::n[3] | following-sibling::n[4])[@k = current()/@k and @t = 0]">
              <e g="{@g}"/>
            </xsl:for-each>
          </xsl:if>
        </n>
      </xsl:for-each>
    </xsl:if>
  </xsl:variable>
  <xsl:variable name="groupsText">
    <xsl:if test="not($counts) and function-available('exsl:node-set')">
      <xsl:variable name="end" select="count($allNotifications) + 1"/>
      <xsl:for-each select="exsl:node-set($groupRunsText)/n[not(@k = preceding-sibling::n[1]/@k)]">
        <!-- The run of the group's other notifications, after the run of
             its first ones on each object when it has both. -->
        <xsl:variable name="second" select="(following-sibling::n[1])[@k = current()/@k]"/>
        <xsl:variable name="next" select="((following-sibling::n[1])[not(@k = current()/@k)] | $second/following-sibling::n[1])[1]"/>
        <xsl:variable name="nextPlace" select="sum($next/@p) + not($next) * $end"/>
        <grp k="{@k}" n="{$nextPlace - @p}" objects="{(@t = 0) * (sum($second/@p) + not($second) * $nextPlace - @p)}">
          <xsl:attribute name="g">
            <xsl:choose>
              <xsl:when test="$second and number($second/@i) &lt; number(@i)"><xsl:value-of select="$second/@g"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="@g"/></xsl:otherwise>
            </xsl:choose>
          </xsl:attribute>
          <xsl:copy-of select="e"/>
        </grp>
      </xsl:for-each>
    </xsl:if>
  </xsl:variable>
  <!-- Elsewhere (in a browser without it) the first notification of each
       group (Muenchian grouping), found through the group's key. -->
  <xsl:variable name="groupLeaders"
                select="$allNotifications[not($counts) and not(function-available('exsl:node-set'))][generate-id() = generate-id(key('problem-group',
                          concat(substring(@Sev, 1, 99 * (@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')),
                                 substring('Unknown', 1, 99 * not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')),
                                 '|', @Name))[1])]"/>
  <xsl:variable name="nGroups">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="number($counts/@groups)"/></xsl:when>
      <xsl:when test="function-available('exsl:node-set')"><xsl:value-of select="count(exsl:node-set($groupsText)/grp)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count($groupLeaders)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <!-- The worst problems of the summary: the first three groups (no more
       than max-rows), when they are of severity Fatal or Error. -->
  <xsl:variable name="worstCount" select="(3 &gt; $limit) * $limit + not(3 &gt; $limit) * 3"/>

  <!-- The tables of objects the page shows, "|class=rows|...| mappings=rows|":
       rows is "*" when the table shows every row of its class, else
       "bound/shown/linked": the "Id" of the last row shown among those no
       link leads to ("" for none), the rows shown and how many of them the
       listed notifications concern (linked). A class of objects beyond the
       first 200 has no table. -->
  <xsl:variable name="tablesText">
    <xsl:call-template name="class-groups">
      <xsl:with-param name="part" select="'tables'"/>
    </xsl:call-template>
    <xsl:if test="number($nMappings) &gt; 0">
      <xsl:text>| mappings=</xsl:text>
      <xsl:call-template name="table-rows">
        <xsl:with-param name="rows" select="$allMappings"/>
        <xsl:with-param name="total" select="number($nMappings)"/>
        <xsl:with-param name="part" select="'bound'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:text>|</xsl:text>
  </xsl:variable>
  <xsl:variable name="tables" select="string($tablesText)"/>

  <!-- The attributes that every object element may carry; any other one is
       an attribute written in the compact form (option bit 1). -->
  <xsl:variable name="objectAttributes"
                select="'|Id|Name|isLocked|Hidden|Sensitive|Inactive|Deleted|Private|Oid|class|prop|oper|type|from|to|'"/>

  <!-- ==== Counts of the whole report ==================================== -->

  <xsl:variable name="nObjects">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@objects"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count($allObjects)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nMappings">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@mappings"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//Mapping)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nAttributes">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@attributes"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//Attribute)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nMetrics">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@metrics"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//Metric)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nClasses">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@classes"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//ClassObject)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nDataSources">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@dataSources"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//DataSource)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nNotifications">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@notifications"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count($allNotifications)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <!-- Notifications of one severity name ("" for unknown ones). -->
  <xsl:template name="severity-total">
    <xsl:param name="severity"/>
    <xsl:choose>
      <xsl:when test="$counts">
        <xsl:value-of select="sum($counts/tp:Severity[@name = $severity]/@n)"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="count($allNotifications[@Sev = $severity])"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:variable name="nFatal"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Fatal'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nError"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Error'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nWarning"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Warning'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nInfo"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Info'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nDebug"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Debug'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nTrace"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Trace'"/></xsl:call-template></xsl:variable>

  <!-- The objects of one class reference ("" for objects without class). -->
  <xsl:template name="class-total">
    <xsl:param name="class"/>
    <xsl:choose>
      <xsl:when test="$counts">
        <xsl:value-of select="sum($counts/tp:Class[@ref = $class]/@n)"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="count($allObjects[string(@class) = $class])"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ==== The page ====================================================== -->

  <xsl:template match="/">
    <xsl:choose>
      <xsl:when test="tp:History"><xsl:apply-templates select="tp:History"/></xsl:when>
      <xsl:otherwise><xsl:call-template name="report-page"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The page of a report. -->
  <xsl:template name="report-page">
    <xsl:variable name="executions" select="//Execution"/>
    <xsl:variable name="engines" select="//Engine"/>
    <html lang="en">
      <head>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>
          <xsl:text>Transfer report</xsl:text>
          <xsl:if test="$executions[@Name]">
            <xsl:text>: </xsl:text>
            <xsl:value-of select="$executions[@Name][1]/@Name"/>
          </xsl:if>
        </title>
        <xsl:call-template name="style"/>
      </head>
      <body>
        <header class="top">
          <h1>
            <xsl:text>Transfer report</xsl:text>
            <xsl:if test="$executions[@Name]">
              <xsl:text>: </xsl:text>
              <xsl:value-of select="$executions[@Name][1]/@Name"/>
            </xsl:if>
          </h1>
          <xsl:call-template name="overall-status">
            <xsl:with-param name="nodes" select="$executions | $engines"/>
          </xsl:call-template>
        </header>

        <xsl:call-template name="summary">
          <xsl:with-param name="executions" select="$executions"/>
          <xsl:with-param name="engines" select="$engines"/>
        </xsl:call-template>
        <xsl:call-template name="problems"/>
        <xsl:call-template name="contents"/>
        <xsl:call-template name="notifications"/>
        <xsl:call-template name="engines">
          <xsl:with-param name="engines" select="$engines"/>
        </xsl:call-template>
        <xsl:call-template name="executions">
          <xsl:with-param name="executions" select="$executions"/>
        </xsl:call-template>
        <xsl:call-template name="objects"/>
        <xsl:call-template name="mappings"/>
        <xsl:call-template name="data-sources"/>
        <footer class="foot">
          <xsl:text>Made from the report by the TarvelModel report style sheet.</xsl:text>
        </footer>
        <xsl:call-template name="script"/>
      </body>
    </html>
  </xsl:template>

  <!-- The worst status of the executions and engines, as one badge. -->
  <xsl:template name="overall-status">
    <xsl:param name="nodes"/>
    <xsl:variable name="worst">
      <xsl:choose>
        <xsl:when test="$nodes[@status = 'Abort']">Abort</xsl:when>
        <xsl:when test="$nodes[@status = 'Error']">Error</xsl:when>
        <xsl:when test="$nodes[@status = 'Warning']">Warning</xsl:when>
        <xsl:when test="$nodes[@status = 'Succeeded']">Succeeded</xsl:when>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="string($worst) != ''">
      <p class="overall">
        <xsl:text>Run </xsl:text>
        <xsl:call-template name="status-badge">
          <xsl:with-param name="status" select="string($worst)"/>
        </xsl:call-template>
      </p>
    </xsl:if>
  </xsl:template>

  <xsl:template name="status-badge">
    <xsl:param name="status"/>
    <xsl:choose>
      <xsl:when test="$status = 'Succeeded' or $status = 'Warning' or $status = 'Error' or $status = 'Abort'">
        <span class="badge status-{$status}"><xsl:value-of select="$status"/></span>
      </xsl:when>
      <xsl:otherwise><span class="badge status-none">No status</span></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ==== Summary ======================================================= -->

  <xsl:template name="summary">
    <xsl:param name="executions"/>
    <xsl:param name="engines"/>
    <section id="summary">
      <h2>Summary</h2>
      <div class="cards">
        <xsl:for-each select="$executions | $engines">
          <div class="card card-{local-name()}">
            <div class="card-kind"><xsl:value-of select="local-name()"/></div>
            <div class="card-name"><xsl:value-of select="@Name"/></div>
            <div>
              <xsl:call-template name="status-badge">
                <xsl:with-param name="status" select="string(@status)"/>
              </xsl:call-template>
              <xsl:if test="@version">
                <span class="muted"><xsl:text> version </xsl:text><xsl:value-of select="@version"/></span>
              </xsl:if>
            </div>
            <xsl:if test="Metric">
              <dl class="card-metrics">
                <xsl:for-each select="Metric[position() &lt;= 8]">
                  <dt><xsl:call-template name="label"/></dt>
                  <dd class="summary-metric"><xsl:call-template name="values"/></dd>
                </xsl:for-each>
              </dl>
            </xsl:if>
          </div>
        </xsl:for-each>
      </div>

      <!-- The worst problems: the first problem groups, when they are
           fatal or errors. -->
      <xsl:if test="number($nFatal) + number($nError) &gt; 0">
        <div class="problems">
          <h3>Worst problems</h3>
          <ul>
            <xsl:call-template name="problem-groups">
              <xsl:with-param name="part" select="'worst'"/>
            </xsl:call-template>
          </ul>
        </div>
      </xsl:if>

      <div class="panels">
        <div class="panel">
          <h3>Counts</h3>
          <table class="counts">
            <tbody>
              <tr><th>Objects</th><td class="count" id="count-objects"><xsl:value-of select="format-number($nObjects, '#,##0')"/></td></tr>
              <tr><th>Mappings</th><td class="count" id="count-mappings"><xsl:value-of select="format-number($nMappings, '#,##0')"/></td></tr>
              <tr><th>Classes</th><td class="count" id="count-classes"><xsl:value-of select="format-number($nClasses, '#,##0')"/></td></tr>
              <tr><th>Attributes</th><td class="count" id="count-attributes"><xsl:value-of select="format-number($nAttributes, '#,##0')"/></td></tr>
              <tr><th>Metrics</th><td class="count" id="count-metrics"><xsl:value-of select="format-number($nMetrics, '#,##0')"/></td></tr>
              <tr><th>Data sources</th><td class="count" id="count-data-sources"><xsl:value-of select="format-number($nDataSources, '#,##0')"/></td></tr>
              <tr><th>Notifications</th><td class="count" id="count-notifications"><xsl:value-of select="format-number($nNotifications, '#,##0')"/></td></tr>
            </tbody>
          </table>
        </div>
        <div class="panel">
          <h3>Objects per type</h3>
          <xsl:call-template name="breakdown">
            <xsl:with-param name="what" select="'type'"/>
          </xsl:call-template>
        </div>
        <div class="panel">
          <h3>Objects per operation</h3>
          <xsl:call-template name="breakdown">
            <xsl:with-param name="what" select="'operation'"/>
          </xsl:call-template>
        </div>
        <div class="panel">
          <h3>Notifications per severity</h3>
          <xsl:call-template name="severity-chart"/>
        </div>
      </div>
    </section>
  </xsl:template>

  <!-- The problem groups, in the order they are listed (the most severe
       first, then the most frequent, then by code), no more than max-rows:
       part 'rows' gives the rows of the Problems table, 'worst' the items of
       the worst problems. -->
  <xsl:template name="problem-groups">
    <xsl:param name="part"/>
    <xsl:choose>
      <xsl:when test="$counts">
        <xsl:for-each select="$counts/tp:Group[position() &lt;= $limit]">
          <xsl:call-template name="problem-group">
            <xsl:with-param name="part" select="$part"/>
            <xsl:with-param name="position" select="position()"/>
            <xsl:with-param name="severity" select="string(@sev)"/>
            <xsl:with-param name="code" select="string(@code)"/>
            <xsl:with-param name="n" select="number(@n)"/>
            <xsl:with-param name="objects" select="number(@objects)"/>
            <xsl:with-param name="message" select="string(@msg)"/>
            <xsl:with-param name="examples" select="tp:Example"/>
          </xsl:call-template>
        </xsl:for-each>
      </xsl:when>
      <xsl:when test="function-available('exsl:node-set')">
        <xsl:for-each select="exsl:node-set($groupsText)/grp">
          <xsl:sort select="string-length(substring-before('|Fatal|Error|Warning|Info|Debug|Trace|Unknown|', concat('|', substring-before(@k, '|'), '|')))"
                    data-type="number"/>
          <xsl:sort select="@n" data-type="number" order="descending"/>
          <xsl:sort select="substring-after(@k, '|')"/>
          <xsl:if test="position() &lt;= $limit">
            <xsl:variable name="position" select="position()"/>
            <xsl:variable name="group" select="."/>
            <xsl:for-each select="$source">
              <xsl:for-each select="key('notification-by-id', $group/@g)">
                <xsl:call-template name="problem-group">
                  <xsl:with-param name="part" select="$part"/>
                  <xsl:with-param name="position" select="$position"/>
                  <xsl:with-param name="severity" select="substring-before($group/@k, '|')"/>
                  <xsl:with-param name="code" select="string(@Name)"/>
                  <xsl:with-param name="n" select="number($group/@n)"/>
                  <xsl:with-param name="objects" select="number($group/@objects)"/>
                  <xsl:with-param name="message" select="string(@msg)"/>
                  <xsl:with-param name="examples" select="key('notification-by-id', $group/e/@g)"/>
                </xsl:call-template>
              </xsl:for-each>
            </xsl:for-each>
          </xsl:if>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="$groupLeaders">
          <xsl:sort select="string-length(substring-before('|Fatal|Error|Warning|Info|Debug|Trace|Unknown|', concat('|', concat(substring(@Sev, 1, 99 * (@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')), substring('Unknown', 1, 99 * not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace'))), '|')))"
                    data-type="number"/>
          <xsl:sort select="count(key('problem-group', concat(concat(substring(@Sev, 1, 99 * (@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')), substring('Unknown', 1, 99 * not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace'))), '|', @Name)))" data-type="number" order="descending"/>
          <xsl:sort select="string(@Name)"/>
          <xsl:if test="position() &lt;= $limit">
            <xsl:variable name="severity" select="concat(substring(@Sev, 1, 99 * (@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')), substring('Unknown', 1, 99 * not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace')))"/>
            <xsl:variable name="group" select="concat($severity, '|', @Name)"/>
            <xsl:variable name="members" select="key('problem-group', $group)"/>
            <!-- The first notification of the group on each object. -->
            <xsl:variable name="firsts"
                          select="$members[ancestor::Object or ancestor::BaseObject or ancestor::Mapping]
                                          [generate-id() = generate-id(key('problem-group-object',
                                             concat($group, '|', generate-id(ancestor::*[self::Object or self::BaseObject or self::Mapping][1])))[1])]"/>
            <xsl:call-template name="problem-group">
              <xsl:with-param name="part" select="$part"/>
              <xsl:with-param name="position" select="position()"/>
              <xsl:with-param name="severity" select="$severity"/>
              <xsl:with-param name="code" select="string(@Name)"/>
              <xsl:with-param name="n" select="count($members)"/>
              <xsl:with-param name="objects" select="count($firsts)"/>
              <xsl:with-param name="message" select="string(@msg)"/>
              <xsl:with-param name="examples" select="$firsts[position() &lt;= 5]"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- One problem group. examples: the group's first objects, each given by
       a tp:Example of the tool (its ref the object's "Id") or by the first
       notification of the group on it. -->
  <xsl:template name="problem-group">
    <xsl:param name="part"/>
    <xsl:param name="position"/>
    <xsl:param name="severity"/>
    <xsl:param name="code"/>
    <xsl:param name="n"/>
    <xsl:param name="objects"/>
    <xsl:param name="message"/>
    <xsl:param name="examples"/>
    <xsl:choose>
      <xsl:when test="$part = 'worst'">
        <xsl:if test="($severity = 'Fatal' or $severity = 'Error') and $position &lt;= $worstCount">
          <li class="problem sev-{$severity}">
            <span class="sev-tag"><xsl:value-of select="$severity"/></span>
            <xsl:text> </xsl:text>
            <a href="#problem-{$position}"><xsl:value-of select="$code"/></a>
            <span class="muted"><xsl:value-of select="concat(' × ', format-number($n, '#,##0'))"/></span>
            <xsl:if test="$message != ''">
              <xsl:text>: </xsl:text><xsl:value-of select="$message"/>
            </xsl:if>
            <xsl:for-each select="$examples[1]">
              <xsl:text> · </xsl:text>
              <xsl:call-template name="example"/>
            </xsl:for-each>
            <xsl:if test="$objects &gt; 1">
              <span class="muted"><xsl:value-of select="concat(' and ', format-number($objects - 1, '#,##0'), ' more object')"/><xsl:if test="$objects &gt; 2">s</xsl:if></span>
            </xsl:if>
          </li>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <tr id="problem-{$position}" class="sev-{$severity}" data-kind="{$severity}">
          <td class="problem-severity"><span class="sev-tag"><xsl:value-of select="$severity"/></span></td>
          <td class="problem-code"><xsl:value-of select="$code"/></td>
          <td class="problem-count count"><xsl:value-of select="format-number($n, '#,##0')"/></td>
          <td class="problem-objects count"><xsl:value-of select="format-number($objects, '#,##0')"/></td>
          <td class="problem-message"><xsl:value-of select="$message"/></td>
          <td class="problem-examples">
            <xsl:for-each select="$examples">
              <xsl:if test="position() &gt; 1"><xsl:text>, </xsl:text></xsl:if>
              <xsl:call-template name="example"/>
            </xsl:for-each>
            <xsl:if test="$objects &gt; count($examples)">
              <span class="muted"><xsl:value-of select="concat(' and ', format-number($objects - count($examples), '#,##0'), ' more')"/></span>
            </xsl:if>
          </td>
        </tr>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- One of a group's first objects, given in context by a tp:Example of
       the tool or by the first notification of the group on it: a link to
       its row, or its name marked as outside the page. -->
  <xsl:template name="example">
    <xsl:call-template name="object-reference">
      <xsl:with-param name="object" select="key('object-by-id', string(@ref)) | ancestor::*[self::Object or self::BaseObject or self::Mapping][1]"/>
      <xsl:with-param name="id" select="string(@ref | ancestor::*[self::Object or self::BaseObject or self::Mapping][1]/@Id)"/>
      <xsl:with-param name="reference" select="self::tp:Example"/>
    </xsl:call-template>
  </xsl:template>

  <!-- The rows a table of objects or mappings shows of rows (total in the
       whole report): all of them when they fit in max-rows; else first the
       linked ones (the objects of the listed notifications, to which the
       notifications link), then the first others in report order, up to
       max-rows in all. Part 'bound' gives the table's entry of $tables
       ("*" when every row is shown); 'rows' applies the row template to
       the rows shown, in report order; 'more' says how many rows are not
       shown (what names them) and which are. table: the table's name in
       $tables, for 'rows' and 'more'. Each row's notifications are looked
       at once for 'bound' and once for 'rows', whatever the number of rows
       linked. -->
  <xsl:template name="table-rows">
    <xsl:param name="rows"/>
    <xsl:param name="total"/>
    <xsl:param name="part"/>
    <xsl:param name="table" select="''"/>
    <xsl:param name="what" select="''"/>
    <xsl:choose>
      <xsl:when test="$total &lt;= $limit">
        <xsl:choose>
          <xsl:when test="$part = 'bound'">*</xsl:when>
          <xsl:when test="$part = 'more'"/>
          <xsl:otherwise><xsl:apply-templates mode="row" select="$rows"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="$part = 'bound'">
        <xsl:variable name="linked" select="count($rows[key('notifications-by-object', generate-id())[((@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, concat('|', @Sev, '|')) or (@Sev = $partlyListed and generate-id((. | $lastListed)[1]) = generate-id()))) or (not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, '|Unknown|') or ($partlyListed = 'Unknown' and generate-id((. | $lastListed)[1]) = generate-id())))]])"/>
        <!-- A number, so that the rows' test does not count the linked rows
             again for each row. -->
        <xsl:variable name="room" select="$limit - $linked"/>
        <!-- The first others lie among the first max-rows rows, of which no
             more than the linked ones are linked. -->
        <xsl:variable name="others" select="$rows[position() &lt;= $limit][not(key('notifications-by-object', generate-id())[((@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, concat('|', @Sev, '|')) or (@Sev = $partlyListed and generate-id((. | $lastListed)[1]) = generate-id()))) or (not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, '|Unknown|') or ($partlyListed = 'Unknown' and generate-id((. | $lastListed)[1]) = generate-id())))])][position() &lt;= $room]"/>
        <xsl:value-of select="concat($others[last()]/@Id, '/', $linked + count($others), '/', $linked)"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="entry" select="substring-after(substring-before(substring-after($tables, concat('|', $table, '=')), '|'), '/')"/>
        <xsl:variable name="linked" select="number(substring-after($entry, '/'))"/>
        <xsl:choose>
          <xsl:when test="$part = 'more'">
            <xsl:variable name="shown" select="number(substring-before($entry, '/'))"/>
            <p class="more">
              <xsl:text>Showing the first </xsl:text>
              <xsl:value-of select="format-number($shown, '#,##0')"/>
              <xsl:text> of </xsl:text>
              <xsl:value-of select="format-number($total, '#,##0')"/>
              <xsl:text> </xsl:text>
              <xsl:value-of select="$what"/>
              <xsl:text>: </xsl:text>
              <strong><xsl:value-of select="format-number($total - $shown, '#,##0')"/> more</strong>
              <xsl:text> in the report.</xsl:text>
              <xsl:if test="$linked &gt; 0">
                <xsl:text> Those that the notifications listed above concern come first, then the others in report order.</xsl:text>
              </xsl:if>
            </p>
          </xsl:when>
          <xsl:otherwise>
            <xsl:variable name="room" select="$limit - $linked"/>
            <!-- The last of the others: the rows shown are the linked ones
                 and those up to it. -->
            <xsl:variable name="last" select="$rows[position() &lt;= $limit][not(key('notifications-by-object', generate-id())[((@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, concat('|', @Sev, '|')) or (@Sev = $partlyListed and generate-id((. | $lastListed)[1]) = generate-id()))) or (not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, '|Unknown|') or ($partlyListed = 'Unknown' and generate-id((. | $lastListed)[1]) = generate-id())))])][position() &lt;= $room][last()]"/>
            <xsl:apply-templates mode="row" select="$rows[key('notifications-by-object', generate-id())[((@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, concat('|', @Sev, '|')) or (@Sev = $partlyListed and generate-id((. | $lastListed)[1]) = generate-id()))) or (not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, '|Unknown|') or ($partlyListed = 'Unknown' and generate-id((. | $lastListed)[1]) = generate-id())))] or ($last and generate-id((. | $last)[1]) = generate-id())]"/>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A reference to an object or mapping: its name (and OID unless oid is
       false), a link to its row when the page shows that row, marked as
       outside the page when it does not. object is the node (none when the
       report does not hold one of that "Id"), id the reference. With check
       'table' the row is known to be shown when its table is (the objects of
       the listed notifications); with 'rows' the table's rows are checked
       too. -->
  <xsl:template name="object-reference">
    <xsl:param name="object"/>
    <xsl:param name="id" select="string($object/@Id)"/>
    <xsl:param name="check" select="'rows'"/>
    <xsl:param name="oid" select="true()"/>
    <!-- What the tool knows of an object its tree does not hold: name, oid. -->
    <xsl:param name="reference" select="key('reference-by-id', $id)"/>
    <xsl:variable name="table"
                  select="concat(substring(' mappings', 1 div boolean($object/self::Mapping)),
                                 substring(string($object/@class), 1 div not($object/self::Mapping)))"/>
    <xsl:variable name="entry" select="substring-before(substring-after($tables, concat('|', $table, '=')), '|')"/>
    <xsl:variable name="bound" select="concat(substring-before($entry, '/'), substring('*', 1 div ($entry = '*')))"/>
    <xsl:variable name="shown"
                  select="$object and contains($tables, concat('|', $table, '='))
                          and ($check = 'table' or $bound = '*' or $object[key('notifications-by-object', generate-id())[((@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, concat('|', @Sev, '|')) or (@Sev = $partlyListed and generate-id((. | $lastListed)[1]) = generate-id()))) or (not(@Sev = 'Fatal' or @Sev = 'Error' or @Sev = 'Warning' or @Sev = 'Info' or @Sev = 'Debug' or @Sev = 'Trace') and (contains($listedSeverities, '|Unknown|') or ($partlyListed = 'Unknown' and generate-id((. | $lastListed)[1]) = generate-id())))]]
                               or ($bound != '' and generate-id(($object | key('object-by-id', $bound))[1]) = generate-id($object)))"/>
    <xsl:choose>
      <xsl:when test="$shown">
        <a href="#n-{$id}"><xsl:value-of select="$object/@Name"/></a>
        <xsl:if test="$oid and $object/@Oid">
          <xsl:text> </xsl:text><span class="oid"><xsl:value-of select="$object/@Oid"/></span>
        </xsl:if>
      </xsl:when>
      <xsl:when test="$object or $reference">
        <span class="outside">
          <xsl:value-of select="$object/@Name | $reference/@name"/>
          <xsl:if test="$oid and ($object/@Oid or $reference/@oid)">
            <xsl:text> </xsl:text><span class="oid"><xsl:value-of select="$object/@Oid | $reference/@oid"/></span>
          </xsl:if>
          <span class="muted"> (not on this page)</span>
        </span>
      </xsl:when>
      <xsl:otherwise>
        <span class="outside"><xsl:value-of select="concat('#', $id)"/><span class="muted"> (no object of the report)</span></span>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ==== Problems ====================================================== -->

  <xsl:template name="problems">
    <section id="problems">
      <h2>Problems</h2>
      <xsl:choose>
        <xsl:when test="number($nGroups) &gt; 0">
          <p class="muted">
            <xsl:text>The notifications grouped by severity and code, the most severe first, then the most frequent; </xsl:text>
            <xsl:text>Objects counts the distinct objects they concern.</xsl:text>
          </p>
          <table class="paged problem-groups" data-kind="Severity">
            <thead>
              <tr>
                <th>Severity</th><th>Code</th><th>Notifications</th><th>Objects</th><th>First message</th><th>First objects</th>
              </tr>
            </thead>
            <tbody>
              <xsl:call-template name="problem-groups">
                <xsl:with-param name="part" select="'rows'"/>
              </xsl:call-template>
            </tbody>
          </table>
          <xsl:call-template name="more">
            <xsl:with-param name="total" select="number($nGroups)"/>
            <xsl:with-param name="what" select="'problem groups'"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise><p class="empty">No notification.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <!-- Objects counted per type (the object types in their fixed order) or
       per operation (in the order in which the operations first appear; the
       first twelve, then the others together). Each count is one pass
       over the objects, so that a report of millions of objects stays
       quick. -->
  <xsl:template name="breakdown">
    <xsl:param name="what"/>
    <table class="breakdown breakdown-{$what}">
      <tbody>
        <xsl:choose>
          <xsl:when test="$what = 'type'">
            <xsl:call-template name="type-rows">
              <xsl:with-param name="types" select="'|Reference|Port|Connection|Instance|Representation|RepInstance|Entity|Relation|'"/>
            </xsl:call-template>
          </xsl:when>
          <xsl:when test="$counts">
            <xsl:for-each select="$counts/tp:Operation[position() &lt;= 12]">
              <xsl:call-template name="breakdown-row">
                <xsl:with-param name="name" select="string(@name)"/>
                <xsl:with-param name="n" select="number(@n)"/>
                <xsl:with-param name="empty" select="'(none)'"/>
              </xsl:call-template>
            </xsl:for-each>
            <xsl:if test="$counts/tp:Operation[13]">
              <xsl:call-template name="breakdown-row">
                <xsl:with-param name="name" select="'Other operations'"/>
                <xsl:with-param name="n" select="sum($counts/tp:Operation[position() &gt; 12]/@n)"/>
              </xsl:call-template>
            </xsl:if>
          </xsl:when>
          <xsl:otherwise>
            <xsl:call-template name="operation-rows">
              <xsl:with-param name="rest" select="$allObjects"/>
            </xsl:call-template>
          </xsl:otherwise>
        </xsl:choose>
        <xsl:if test="number($nObjects) = 0">
          <tr><td class="empty">No object.</td></tr>
        </xsl:if>
      </tbody>
    </table>
  </xsl:template>

  <!-- One row per object type with objects: objects without a type first,
       then each name of the list types ("|A|B|"). -->
  <xsl:template name="type-rows">
    <xsl:param name="types"/>
    <xsl:param name="type" select="''"/>
    <xsl:variable name="n">
      <xsl:choose>
        <xsl:when test="$counts"><xsl:value-of select="sum($counts/tp:Type[@name = $type]/@n)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="count($allObjects[string(@type) = $type])"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="number($n) &gt; 0">
      <xsl:call-template name="breakdown-row">
        <xsl:with-param name="name" select="$type"/>
        <xsl:with-param name="n" select="number($n)"/>
        <xsl:with-param name="empty" select="'Unknown'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:variable name="next" select="substring-before(substring($types, 2), '|')"/>
    <xsl:if test="$next != ''">
      <xsl:call-template name="type-rows">
        <xsl:with-param name="types" select="substring($types, string-length($next) + 2)"/>
        <xsl:with-param name="type" select="$next"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- The operations of the objects rest, one after the other: the first
       object's operation, counted, then the objects with other operations. -->
  <xsl:template name="operation-rows">
    <xsl:param name="rest"/>
    <xsl:param name="shown" select="0"/>
    <xsl:if test="$rest">
      <xsl:choose>
        <xsl:when test="$shown &lt; 12">
          <xsl:variable name="operation" select="string($rest[1]/@oper)"/>
          <xsl:variable name="others" select="$rest[string(@oper) != $operation]"/>
          <xsl:call-template name="breakdown-row">
            <xsl:with-param name="name" select="$operation"/>
            <xsl:with-param name="n" select="count($rest) - count($others)"/>
            <xsl:with-param name="empty" select="'(none)'"/>
          </xsl:call-template>
          <xsl:call-template name="operation-rows">
            <xsl:with-param name="rest" select="$others"/>
            <xsl:with-param name="shown" select="$shown + 1"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="breakdown-row">
            <xsl:with-param name="name" select="'Other operations'"/>
            <xsl:with-param name="n" select="count($rest)"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <xsl:template name="breakdown-row">
    <xsl:param name="name"/>
    <xsl:param name="n"/>
    <xsl:param name="empty" select="''"/>
    <tr>
      <th>
        <xsl:choose>
          <xsl:when test="$name != ''"><xsl:value-of select="$name"/></xsl:when>
          <xsl:otherwise><span class="muted"><xsl:value-of select="$empty"/></span></xsl:otherwise>
        </xsl:choose>
      </th>
      <td class="count"><xsl:value-of select="format-number($n, '#,##0')"/></td>
      <td class="bar-cell">
        <span class="bar" style="width: {round(100 * $n div number($nObjects))}%"></span>
      </td>
    </tr>
  </xsl:template>

  <!-- The notification counts per severity as a bar chart in inline SVG. -->
  <xsl:template name="severity-chart">
    <xsl:variable name="m1" select="(number($nFatal) &gt; number($nError)) * number($nFatal) + not(number($nFatal) &gt; number($nError)) * number($nError)"/>
    <xsl:variable name="m2" select="(number($nWarning) &gt; number($nInfo)) * number($nWarning) + not(number($nWarning) &gt; number($nInfo)) * number($nInfo)"/>
    <xsl:variable name="m3" select="(number($nDebug) &gt; number($nTrace)) * number($nDebug) + not(number($nDebug) &gt; number($nTrace)) * number($nTrace)"/>
    <xsl:variable name="m4" select="($m1 &gt; $m2) * $m1 + not($m1 &gt; $m2) * $m2"/>
    <xsl:variable name="max" select="($m4 &gt; $m3) * $m4 + not($m4 &gt; $m3) * $m3"/>
    <svg xmlns="http://www.w3.org/2000/svg" class="chart" width="340" height="150" viewBox="0 0 340 150" role="img" aria-label="Notifications per severity">
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="0"/><xsl:with-param name="severity" select="'Fatal'"/>
        <xsl:with-param name="n" select="number($nFatal)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#7a0010'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="1"/><xsl:with-param name="severity" select="'Error'"/>
        <xsl:with-param name="n" select="number($nError)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#d12a2a'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="2"/><xsl:with-param name="severity" select="'Warning'"/>
        <xsl:with-param name="n" select="number($nWarning)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#e09b00'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="3"/><xsl:with-param name="severity" select="'Info'"/>
        <xsl:with-param name="n" select="number($nInfo)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#2f7fd0'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="4"/><xsl:with-param name="severity" select="'Debug'"/>
        <xsl:with-param name="n" select="number($nDebug)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#7f8fa6'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="5"/><xsl:with-param name="severity" select="'Trace'"/>
        <xsl:with-param name="n" select="number($nTrace)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#b5bcc6'"/>
      </xsl:call-template>
    </svg>
  </xsl:template>

  <xsl:template name="severity-bar">
    <xsl:param name="row"/>
    <xsl:param name="severity"/>
    <xsl:param name="n"/>
    <xsl:param name="max"/>
    <xsl:param name="colour"/>
    <xsl:variable name="y" select="$row * 24 + 4"/>
    <xsl:variable name="width" select="round(190 * $n div ($max + ($max = 0)))"/>
    <g xmlns="http://www.w3.org/2000/svg" class="severity-bar" data-severity="{$severity}">
      <text x="0" y="{$y + 14}" font-size="12" fill="#333"><xsl:value-of select="$severity"/></text>
      <rect x="62" y="{$y}" width="190" height="18" fill="#eef1f5" rx="3"/>
      <xsl:if test="$n &gt; 0">
        <rect x="62" y="{$y}" width="{$width + ($width = 0) * 2}" height="18" fill="{$colour}" rx="3"/>
      </xsl:if>
      <text x="260" y="{$y + 14}" font-size="12" font-weight="bold" fill="#222" class="severity-count">
        <xsl:value-of select="format-number($n, '#,##0')"/>
      </text>
    </g>
  </xsl:template>

  <!-- ==== Table of contents ============================================= -->

  <xsl:template name="contents">
    <nav id="contents">
      <h2>Contents</h2>
      <ol>
        <li><a href="#summary">Summary</a></li>
        <li><a href="#problems">Problems</a> <span class="muted"><xsl:value-of select="concat(' ', format-number($nGroups, '#,##0'))"/></span></li>
        <li><a href="#notifications">Notifications</a> <span class="muted"><xsl:value-of select="concat(' ', format-number($nNotifications, '#,##0'))"/></span></li>
        <li><a href="#engines">Engines</a> <span class="muted"><xsl:value-of select="concat(' ', count(//Engine))"/></span></li>
        <li>
          <a href="#executions">Executions</a> <span class="muted"><xsl:value-of select="concat(' ', count(//Execution))"/></span>
        </li>
        <li>
          <a href="#objects">Objects</a> <span class="muted"><xsl:value-of select="concat(' ', format-number($nObjects, '#,##0'))"/></span>
          <xsl:if test="number($nObjects) &gt; 0">
            <ol>
              <xsl:call-template name="class-groups">
                <xsl:with-param name="part" select="'contents'"/>
              </xsl:call-template>
            </ol>
          </xsl:if>
        </li>
        <li><a href="#mappings">Mappings</a> <span class="muted"><xsl:value-of select="concat(' ', format-number($nMappings, '#,##0'))"/></span></li>
        <li><a href="#data-sources">Data sources</a> <span class="muted"><xsl:value-of select="concat(' ', format-number($nDataSources, '#,##0'))"/></span></li>
      </ol>
    </nav>
  </xsl:template>

  <!-- The name of the class that the reference class names. -->
  <xsl:template name="class-title">
    <xsl:param name="class" select="string(@class)"/>
    <xsl:variable name="classNode" select="key('class-by-id', $class)"/>
    <xsl:choose>
      <xsl:when test="$class = ''">Without class</xsl:when>
      <xsl:when test="$classNode/@Name"><xsl:value-of select="$classNode/@Name"/></xsl:when>
      <xsl:otherwise>
        <xsl:text>Class #</xsl:text><xsl:value-of select="$class"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The groups of objects by class, as entries of the contents (part
       'contents') or as the tables of the objects section, in the order in
       which their classes first appear; seen lists the classes done so far
       ("|14|16|"). At most 200 groups. -->
  <xsl:template name="class-groups">
    <xsl:param name="part"/>
    <xsl:param name="seen" select="'|'"/>
    <xsl:param name="shown" select="0"/>
    <xsl:variable name="next" select="$allObjects[not(contains($seen, concat('|', string(@class), '|')))][1]"/>
    <xsl:if test="$next">
      <xsl:choose>
        <xsl:when test="$shown &lt; 200">
          <xsl:call-template name="class-group">
            <xsl:with-param name="part" select="$part"/>
            <xsl:with-param name="class" select="string($next/@class)"/>
          </xsl:call-template>
          <xsl:call-template name="class-groups">
            <xsl:with-param name="part" select="$part"/>
            <xsl:with-param name="seen" select="concat($seen, string($next/@class), '|')"/>
            <xsl:with-param name="shown" select="$shown + 1"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$part = 'contents'">
          <li class="muted">more classes</li>
        </xsl:when>
        <xsl:when test="$part = 'tables'"/>
        <xsl:otherwise>
          <p class="more">The objects of further classes are not listed.</p>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <xsl:template name="class-group">
    <xsl:param name="part"/>
    <xsl:param name="class"/>
    <xsl:choose>
      <xsl:when test="$part = 'contents'">
        <li>
          <a href="#class-{$class}">
            <xsl:call-template name="class-title">
              <xsl:with-param name="class" select="$class"/>
            </xsl:call-template>
          </a>
        </li>
      </xsl:when>
      <xsl:when test="$part = 'tables'">
        <xsl:value-of select="concat('|', $class, '=')"/>
        <xsl:call-template name="table-rows">
          <xsl:with-param name="rows" select="$allObjects[string(@class) = $class]"/>
          <xsl:with-param name="total">
            <xsl:call-template name="class-total">
              <xsl:with-param name="class" select="$class"/>
            </xsl:call-template>
          </xsl:with-param>
          <xsl:with-param name="part" select="'bound'"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="classNode" select="key('class-by-id', $class)"/>
        <xsl:variable name="total">
          <xsl:call-template name="class-total">
            <xsl:with-param name="class" select="$class"/>
          </xsl:call-template>
        </xsl:variable>
        <div class="block object-group" id="class-{$class}">
          <h3>
            <xsl:call-template name="class-title">
              <xsl:with-param name="class" select="$class"/>
            </xsl:call-template>
            <xsl:if test="$classNode/@type">
              <span class="muted"><xsl:text> </xsl:text><xsl:value-of select="$classNode/@type"/></span>
            </xsl:if>
            <span class="muted">
              <xsl:value-of select="concat(', ', format-number($total, '#,##0'), ' object')"/>
              <xsl:if test="number($total) != 1">s</xsl:if>
            </span>
          </h3>
          <table class="paged objects" data-kind="Operation">
            <thead>
              <tr>
                <th>Object</th><th>Type</th><th>OID</th><th>Operation</th>
                <th>Properties</th><th>Attributes</th><th>Links</th>
              </tr>
            </thead>
            <tbody>
              <xsl:call-template name="table-rows">
                <xsl:with-param name="rows" select="$allObjects[string(@class) = $class]"/>
                <xsl:with-param name="total" select="number($total)"/>
                <xsl:with-param name="part" select="'rows'"/>
                <xsl:with-param name="table" select="$class"/>
              </xsl:call-template>
            </tbody>
          </table>
          <xsl:call-template name="table-rows">
            <xsl:with-param name="rows" select="/.."/>
            <xsl:with-param name="total" select="number($total)"/>
            <xsl:with-param name="part" select="'more'"/>
            <xsl:with-param name="table" select="$class"/>
            <xsl:with-param name="what" select="'objects of this class'"/>
          </xsl:call-template>
        </div>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "Showing the first N of M ...; K more in the report." -->
  <xsl:template name="more">
    <xsl:param name="total"/>
    <xsl:param name="what"/>
    <xsl:if test="$total &gt; $limit">
      <p class="more">
        <xsl:text>Showing the first </xsl:text>
        <xsl:value-of select="format-number($limit, '#,##0')"/>
        <xsl:text> of </xsl:text>
        <xsl:value-of select="format-number($total, '#,##0')"/>
        <xsl:text> </xsl:text>
        <xsl:value-of select="$what"/>
        <xsl:text>: </xsl:text>
        <strong><xsl:value-of select="format-number($total - $limit, '#,##0')"/> more</strong>
        <xsl:text> in the report.</xsl:text>
      </p>
    </xsl:if>
  </xsl:template>

  <!-- ==== Notifications ================================================= -->

  <xsl:template name="notifications">
    <section id="notifications">
      <h2>Notifications</h2>
      <xsl:choose>
        <xsl:when test="number($nNotifications) &gt; 0">
          <xsl:variable name="kFatal" select="count($sevFatal)"/>
          <xsl:variable name="kError" select="$kFatal + count($sevError)"/>
          <xsl:variable name="kWarning" select="$kError + count($sevWarning)"/>
          <xsl:variable name="kInfo" select="$kWarning + count($sevInfo)"/>
          <xsl:variable name="kDebug" select="$kInfo + count($sevDebug)"/>
          <xsl:variable name="kTrace" select="$kDebug + count($sevTrace)"/>
          <table class="paged notifications" data-kind="Severity">
            <thead>
              <tr>
                <th>Severity</th><th>Code</th><th>Message</th><th>Object</th><th>OID</th><th>Class</th><th>Under</th>
              </tr>
            </thead>
            <tbody>
              <xsl:apply-templates mode="row" select="$sevFatal[position() &lt;= $limit]">
                <xsl:with-param name="severity" select="'Fatal'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevError[position() &lt;= $limit - $kFatal]">
                <xsl:with-param name="severity" select="'Error'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevWarning[position() &lt;= $limit - $kError]">
                <xsl:with-param name="severity" select="'Warning'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevInfo[position() &lt;= $limit - $kWarning]">
                <xsl:with-param name="severity" select="'Info'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevDebug[position() &lt;= $limit - $kInfo]">
                <xsl:with-param name="severity" select="'Debug'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevTrace[position() &lt;= $limit - $kDebug]">
                <xsl:with-param name="severity" select="'Trace'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevOther[position() &lt;= $limit - $kTrace]">
                <xsl:with-param name="severity" select="'Unknown'"/>
              </xsl:apply-templates>
            </tbody>
          </table>
          <xsl:call-template name="more">
            <xsl:with-param name="total" select="number($nNotifications)"/>
            <xsl:with-param name="what" select="'notifications'"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise><p class="empty">No notification.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <!-- severity: the notification's severity name, "Unknown" for none. -->
  <xsl:template match="Notification" mode="row">
    <xsl:param name="severity"/>
    <!-- A notification lies under its object, or under one of the object's
         attributes; the object is the nearest object-like ancestor. -->
    <xsl:variable name="object" select="ancestor::*[self::Object or self::BaseObject or self::Mapping][1]"/>
    <tr id="n-{@Id}" class="sev-{$severity}" data-kind="{$severity}">
      <td class="notification-severity"><span class="sev-tag"><xsl:value-of select="$severity"/></span></td>
      <td class="notification-name"><xsl:value-of select="@Name"/></td>
      <td class="notification-message"><xsl:value-of select="@msg"/></td>
      <xsl:choose>
        <xsl:when test="$object">
          <td class="notification-object">
            <xsl:call-template name="object-reference">
              <xsl:with-param name="object" select="$object"/>
              <xsl:with-param name="check" select="'table'"/>
              <xsl:with-param name="oid" select="false()"/>
            </xsl:call-template>
            <xsl:if test="parent::Attribute">
              <span class="muted"><xsl:text> / </xsl:text><xsl:value-of select="../@Name"/></span>
            </xsl:if>
          </td>
          <td class="notification-oid oid"><xsl:value-of select="$object/@Oid"/></td>
          <td class="notification-class">
            <xsl:if test="$object/@class">
              <xsl:call-template name="class-title">
                <xsl:with-param name="class" select="string($object/@class)"/>
              </xsl:call-template>
            </xsl:if>
          </td>
        </xsl:when>
        <xsl:otherwise>
          <td class="notification-object muted">
            <xsl:value-of select="local-name(..)"/>
            <xsl:if test="../@Name">
              <xsl:text> </xsl:text><xsl:value-of select="../@Name"/>
            </xsl:if>
          </td>
          <td></td>
          <td></td>
        </xsl:otherwise>
      </xsl:choose>
      <td class="notification-under muted">
        <xsl:value-of select="ancestor::*[self::Execution or self::Engine or self::DataSource][1]/@Name"/>
      </td>
    </tr>
  </xsl:template>

  <!-- ==== Engines ======================================================= -->

  <xsl:template name="engines">
    <xsl:param name="engines"/>
    <section id="engines">
      <h2>Engines</h2>
      <xsl:choose>
        <xsl:when test="$engines">
          <xsl:for-each select="$engines">
            <div class="block engine" id="n-{@Id}">
              <h3>
                <xsl:value-of select="@Name"/>
                <xsl:text> </xsl:text>
                <xsl:call-template name="status-badge">
                  <xsl:with-param name="status" select="string(@status)"/>
                </xsl:call-template>
              </h3>
              <p class="muted">
                <xsl:text>In execution </xsl:text>
                <xsl:value-of select="ancestor::Execution[1]/@Name"/>
                <xsl:text>.</xsl:text>
              </p>
              <xsl:call-template name="metric-table"/>
            </div>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise><p class="empty">No engine.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <!-- The metrics that are children of the node in context. -->
  <xsl:template name="metric-table">
    <xsl:choose>
      <xsl:when test="Metric">
        <table class="metrics">
          <thead><tr><th>Metric</th><th>Label</th><th>Type</th><th>Value</th></tr></thead>
          <tbody>
            <xsl:for-each select="Metric[position() &lt;= $limit]">
              <tr class="metric">
                <td class="metric-name"><xsl:value-of select="@Name"/></td>
                <td class="metric-label"><xsl:call-template name="label"/></td>
                <td class="metric-type"><xsl:value-of select="@type"/></td>
                <td class="metric-value"><xsl:call-template name="values"/></td>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
        <xsl:call-template name="more">
          <xsl:with-param name="total" select="count(Metric)"/>
          <xsl:with-param name="what" select="'metrics'"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><p class="empty">No metric.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ==== Executions ==================================================== -->

  <xsl:template name="executions">
    <xsl:param name="executions"/>
    <section id="executions">
      <h2>Executions</h2>
      <xsl:choose>
        <xsl:when test="$executions">
          <xsl:for-each select="$executions">
            <div class="block execution" id="n-{@Id}">
              <h3>
                <xsl:value-of select="@Name"/>
                <xsl:text> </xsl:text>
                <xsl:call-template name="status-badge">
                  <xsl:with-param name="status" select="string(@status)"/>
                </xsl:call-template>
              </h3>
              <table class="facts">
                <tbody>
                  <tr><th>Name</th><td class="execution-name"><xsl:value-of select="@Name"/></td></tr>
                  <tr><th>Version</th><td class="execution-version"><xsl:value-of select="@version"/></td></tr>
                  <tr><th>Status</th><td class="execution-status status-{@status}"><xsl:value-of select="@status"/></td></tr>
                </tbody>
              </table>
              <h4>Options</h4>
              <xsl:variable name="optionSets" select="key('option-sets-by-execution', generate-id())"/>
              <xsl:choose>
                <xsl:when test="$optionSets">
                  <xsl:apply-templates select="$optionSets"/>
                </xsl:when>
                <xsl:otherwise><p class="empty">No option.</p></xsl:otherwise>
              </xsl:choose>
              <h4>Metrics</h4>
              <xsl:call-template name="metric-table"/>
            </div>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise><p class="empty">No execution.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <xsl:template match="OptionSet">
    <table class="option-set">
      <caption class="option-set-name">
        <xsl:value-of select="@Name"/>
        <xsl:if test="@nls and string(@nls) != string(@Name)">
          <xsl:text> (</xsl:text><xsl:value-of select="@nls"/><xsl:text>)</xsl:text>
        </xsl:if>
      </caption>
      <thead><tr><th>Option</th><th>Label</th><th>Value</th><th>Default</th><th>State</th></tr></thead>
      <tbody>
        <xsl:for-each select="Option[position() &lt;= $limit]">
          <tr>
            <xsl:attribute name="class">
              <xsl:text>option</xsl:text>
              <xsl:if test="@isLocked = 'T'"> locked</xsl:if>
            </xsl:attribute>
            <td class="option-name"><xsl:value-of select="@Name"/></td>
            <td class="option-label"><xsl:call-template name="label"/></td>
            <td class="option-value"><xsl:call-template name="values"/></td>
            <td class="option-default"><xsl:value-of select="@default"/></td>
            <td class="option-state">
              <xsl:if test="@isLocked = 'T'"><span class="tag tag-locked">locked</span></xsl:if>
              <xsl:choose>
                <xsl:when test="@isSet = 'F' or not(@value or value)"><span class="tag">default</span></xsl:when>
                <xsl:when test="@default and string(@value) != string(@default)"><span class="tag tag-changed">changed</span></xsl:when>
              </xsl:choose>
            </td>
          </tr>
        </xsl:for-each>
      </tbody>
    </table>
    <xsl:call-template name="more">
      <xsl:with-param name="total" select="count(Option)"/>
      <xsl:with-param name="what" select="'options'"/>
    </xsl:call-template>
  </xsl:template>

  <!-- ==== Objects ======================================================= -->

  <xsl:template name="objects">
    <section id="objects">
      <h2>Objects</h2>
      <xsl:choose>
        <xsl:when test="number($nObjects) &gt; 0">
          <xsl:call-template name="class-groups">
            <xsl:with-param name="part" select="'section'"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise><p class="empty">No object.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <xsl:template match="Object | BaseObject | Mapping" mode="row">
    <tr id="n-{@Id}" class="object" data-kind="{@oper}">
      <td class="object-name">
        <xsl:value-of select="@Name"/>
        <xsl:call-template name="flags"/>
      </td>
      <td class="object-type"><xsl:value-of select="@type"/></td>
      <td class="object-oid oid"><xsl:value-of select="@Oid"/></td>
      <xsl:if test="self::Mapping">
        <td class="object-class">
          <xsl:if test="@class"><xsl:call-template name="class-title"/></xsl:if>
        </td>
      </xsl:if>
      <td class="object-operation"><xsl:value-of select="@oper"/></td>
      <td class="object-properties"><xsl:value-of select="normalize-space(@prop)"/></td>
      <td class="object-attributes">
        <xsl:for-each select="Attribute">
          <div class="attribute">
            <span class="attribute-name"><xsl:value-of select="@Name"/></span>
            <xsl:text> = </xsl:text>
            <span class="attribute-value"><xsl:call-template name="values"/></span>
          </div>
        </xsl:for-each>
        <!-- The compact form: attributes as attributes of the element. -->
        <xsl:for-each select="@*[not(contains($objectAttributes, concat('|', name(), '|')))]">
          <div class="attribute">
            <span class="attribute-name"><xsl:value-of select="name()"/></span>
            <xsl:text> = </xsl:text>
            <span class="attribute-value"><xsl:value-of select="."/></span>
          </div>
        </xsl:for-each>
      </td>
      <xsl:choose>
        <xsl:when test="self::Mapping">
          <td class="object-under"><xsl:value-of select="../@Name"/></td>
        </xsl:when>
        <xsl:otherwise>
          <td class="object-links">
            <xsl:if test="@from">
              <div>
                <xsl:text>from </xsl:text>
                <xsl:call-template name="object-reference">
                  <xsl:with-param name="object" select="key('object-by-id', string(@from))"/>
                  <xsl:with-param name="id" select="string(@from)"/>
                </xsl:call-template>
              </div>
            </xsl:if>
            <xsl:if test="@to">
              <div>
                <xsl:text>to </xsl:text>
                <xsl:call-template name="object-reference">
                  <xsl:with-param name="object" select="key('object-by-id', string(@to))"/>
                  <xsl:with-param name="id" select="string(@to)"/>
                </xsl:call-template>
              </div>
            </xsl:if>
          </td>
        </xsl:otherwise>
      </xsl:choose>
    </tr>
  </xsl:template>

  <!-- The status flags set on the node in context, as tags. -->
  <xsl:template name="flags">
    <xsl:if test="@Deleted = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">deleted</span></xsl:if>
    <xsl:if test="@isLocked = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">locked</span></xsl:if>
    <xsl:if test="@Inactive = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">inactive</span></xsl:if>
    <xsl:if test="@Hidden = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">hidden</span></xsl:if>
    <xsl:if test="@Sensitive = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">sensitive</span></xsl:if>
    <xsl:if test="@Private = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">private</span></xsl:if>
  </xsl:template>

  <!-- ==== Mappings ====================================================== -->

  <xsl:template name="mappings">
    <section id="mappings">
      <h2>Mappings</h2>
      <xsl:choose>
        <xsl:when test="number($nMappings) &gt; 0">
          <table class="paged mappings" data-kind="Operation">
            <thead>
              <tr>
                <th>Mapping</th><th>Type</th><th>OID</th><th>Class</th><th>Operation</th>
                <th>Properties</th><th>Attributes</th><th>Under</th>
              </tr>
            </thead>
            <tbody>
              <xsl:call-template name="table-rows">
                <xsl:with-param name="rows" select="$allMappings"/>
                <xsl:with-param name="total" select="number($nMappings)"/>
                <xsl:with-param name="part" select="'rows'"/>
                <xsl:with-param name="table" select="' mappings'"/>
              </xsl:call-template>
            </tbody>
          </table>
          <xsl:call-template name="table-rows">
            <xsl:with-param name="rows" select="/.."/>
            <xsl:with-param name="total" select="number($nMappings)"/>
            <xsl:with-param name="part" select="'more'"/>
            <xsl:with-param name="table" select="' mappings'"/>
            <xsl:with-param name="what" select="'mappings'"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise><p class="empty">No mapping.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <!-- ==== Data sources ================================================== -->

  <xsl:template name="data-sources">
    <section id="data-sources">
      <h2>Data sources</h2>
      <xsl:choose>
        <xsl:when test="//DataSource">
          <xsl:apply-templates select="//DataSource"/>
        </xsl:when>
        <xsl:otherwise><p class="empty">No data source.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <xsl:template match="DataSource">
    <div class="block data-source" id="n-{@Id}">
      <h3 class="data-source-name">
        <xsl:value-of select="@Name"/>
        <xsl:if test="string(@type) != ''">
          <xsl:text> (</xsl:text><xsl:value-of select="@type"/><xsl:text>)</xsl:text>
        </xsl:if>
      </h3>
      <xsl:choose>
        <xsl:when test="ClassObject">
          <table class="classes">
            <thead><tr><th>Class</th><th>Type</th><th>Class attributes</th><th>Objects</th></tr></thead>
            <tbody>
              <xsl:for-each select="ClassObject[position() &lt;= $limit]">
                <tr class="class" id="n-{@Id}">
                  <td class="class-name"><xsl:value-of select="@Name"/></td>
                  <td class="class-type"><xsl:value-of select="@type"/></td>
                  <td>
                    <xsl:for-each select="ClassAttr">
                      <div class="class-attribute">
                        <span class="class-attribute-name"><xsl:value-of select="@Name"/></span>
                        <xsl:text> : </xsl:text>
                        <span class="class-attribute-type"><xsl:value-of select="@type"/></span>
                        <xsl:if test="@alias">
                          <xsl:text> (</xsl:text><xsl:value-of select="@alias"/><xsl:text>)</xsl:text>
                        </xsl:if>
                      </div>
                    </xsl:for-each>
                  </td>
                  <td class="count">
                    <xsl:variable name="n">
                      <xsl:call-template name="class-total">
                        <xsl:with-param name="class" select="string(@Id)"/>
                      </xsl:call-template>
                    </xsl:variable>
                    <xsl:choose>
                      <xsl:when test="number($n) &gt; 0">
                        <a href="#class-{@Id}"><xsl:value-of select="format-number($n, '#,##0')"/></a>
                      </xsl:when>
                      <xsl:otherwise>0</xsl:otherwise>
                    </xsl:choose>
                  </td>
                </tr>
              </xsl:for-each>
            </tbody>
          </table>
          <xsl:call-template name="more">
            <xsl:with-param name="total" select="count(ClassObject)"/>
            <xsl:with-param name="what" select="'classes'"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise><p class="empty">No class.</p></xsl:otherwise>
      </xsl:choose>
    </div>
  </xsl:template>

  <!-- ==== The history of a series of runs =============================== -->

  <!-- The page of tarvel-report history: the document it gives holds one
       tp:Run per run, in order, one tp:Change per run after the first, and
       the objects that failed again (tp:Failure). -->
  <xsl:template match="tp:History">
    <xsl:variable name="last" select="tp:Run[last()]"/>
    <html lang="en">
      <head>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title><xsl:value-of select="concat('Transfer history: ', @series)"/></title>
        <xsl:call-template name="style"/>
      </head>
      <body>
        <header class="top">
          <h1><xsl:value-of select="concat('Transfer history: ', @series)"/></h1>
          <p class="overall">
            <xsl:text>Latest run </xsl:text>
            <xsl:call-template name="status-badge">
              <xsl:with-param name="status" select="string($last/@status)"/>
            </xsl:call-template>
            <xsl:value-of select="concat(' · ', count(tp:Run), ' run')"/>
            <xsl:if test="count(tp:Run) != 1">s</xsl:if>
          </p>
        </header>
        <nav id="contents">
          <h2>Contents</h2>
          <ol>
            <li><a href="#runs">Runs</a> <span class="muted"><xsl:value-of select="concat(' ', count(tp:Run))"/></span></li>
            <li><a href="#changes">Changes from run to run</a></li>
            <li><a href="#failures">Objects that failed again</a> <span class="muted"><xsl:value-of select="concat(' ', count(tp:Failure))"/></span></li>
          </ol>
        </nav>
        <section id="runs">
          <h2>Runs</h2>
          <div class="panel">
            <h3>Errors and warnings per run</h3>
            <xsl:call-template name="history-chart"/>
          </div>
          <table class="paged runs" data-kind="Status">
            <thead>
              <tr>
                <th>Run</th><th>Report</th><th>Started</th><th>Status</th><th>Objects</th>
                <th>Fatal</th><th>Error</th><th>Warning</th><th>Info</th><th>Debug</th><th>Trace</th><th>Elapsed (s)</th>
              </tr>
            </thead>
            <tbody>
              <xsl:for-each select="tp:Run">
                <tr id="run-{@n}" class="run" data-kind="{@status}">
                  <td class="run-number count"><xsl:value-of select="@n"/></td>
                  <td class="run-report" title="{@file}"><xsl:value-of select="@report"/></td>
                  <td class="run-started"><xsl:value-of select="@started"/></td>
                  <td class="run-status">
                    <xsl:call-template name="status-badge">
                      <xsl:with-param name="status" select="string(@status)"/>
                    </xsl:call-template>
                  </td>
                  <td class="run-objects count"><xsl:value-of select="format-number(@objects, '#,##0')"/></td>
                  <td class="run-fatal count"><xsl:value-of select="format-number(@Fatal, '#,##0')"/></td>
                  <td class="run-error count"><xsl:value-of select="format-number(@Error, '#,##0')"/></td>
                  <td class="run-warning count"><xsl:value-of select="format-number(@Warning, '#,##0')"/></td>
                  <td class="run-info count"><xsl:value-of select="format-number(@Info, '#,##0')"/></td>
                  <td class="run-debug count"><xsl:value-of select="format-number(@Debug, '#,##0')"/></td>
                  <td class="run-trace count"><xsl:value-of select="format-number(@Trace, '#,##0')"/></td>
                  <td class="run-elapsed count"><xsl:value-of select="@elapsed"/></td>
                </tr>
              </xsl:for-each>
            </tbody>
          </table>
        </section>
        <section id="changes">
          <h2>Changes from run to run</h2>
          <xsl:choose>
            <xsl:when test="tp:Change">
              <p class="muted">
                <xsl:text>The problem groups (notifications grouped by severity and code) of each run against the run before: </xsl:text>
                <xsl:text>new, gone, grown and shrunk by their count. The latest run first.</xsl:text>
              </p>
              <xsl:for-each select="tp:Change">
                <xsl:sort select="number(@run)" data-type="number" order="descending"/>
                <xsl:variable name="run" select="../tp:Run[number(@n) = number(current()/@run)]"/>
                <xsl:variable name="before" select="../tp:Run[number(@n) = number(current()/@against)]"/>
                <div class="block change" id="change-{@run}">
                  <h3>
                    <xsl:value-of select="concat('Run ', @run, ' (', $run/@report, ') against run ', @against, ' (', $before/@report, ')')"/>
                  </h3>
                  <xsl:choose>
                    <xsl:when test="*">
                      <table class="changes">
                        <thead><tr><th>Change</th><th>Severity</th><th>Code</th><th>Before</th><th>Now</th></tr></thead>
                        <tbody>
                          <xsl:for-each select="tp:New | tp:Gone | tp:Grown | tp:Shrunk">
                            <tr class="change-{local-name()} sev-{@sev}">
                              <td class="change-kind">
                                <xsl:choose>
                                  <xsl:when test="self::tp:New">new</xsl:when>
                                  <xsl:when test="self::tp:Gone">gone</xsl:when>
                                  <xsl:when test="self::tp:Grown">grown</xsl:when>
                                  <xsl:otherwise>shrunk</xsl:otherwise>
                                </xsl:choose>
                              </td>
                              <td class="change-severity"><span class="sev-tag"><xsl:value-of select="@sev"/></span></td>
                              <td class="change-code"><xsl:value-of select="@code"/></td>
                              <td class="change-before count"><xsl:value-of select="format-number(@before, '#,##0')"/></td>
                              <td class="change-now count"><xsl:value-of select="format-number(@n, '#,##0')"/></td>
                            </tr>
                          </xsl:for-each>
                        </tbody>
                      </table>
                    </xsl:when>
                    <xsl:otherwise><p class="empty">No problem group changed.</p></xsl:otherwise>
                  </xsl:choose>
                </div>
              </xsl:for-each>
            </xsl:when>
            <xsl:otherwise><p class="empty">One run: nothing to compare.</p></xsl:otherwise>
          </xsl:choose>
        </section>
        <section id="failures">
          <h2>Objects that failed again</h2>
          <xsl:choose>
            <xsl:when test="tp:Failure">
              <p class="muted">
                <xsl:text>The objects (by class and OID) that an error or fatal notification concerns in the latest run </xsl:text>
                <xsl:text>and in at least one run before it.</xsl:text>
              </p>
              <table class="paged failures">
                <thead><tr><th>Class</th><th>OID</th><th>Name</th><th>First failed in run</th><th>Runs failed</th></tr></thead>
                <tbody>
                  <xsl:for-each select="tp:Failure">
                    <xsl:variable name="first" select="../tp:Run[number(@n) = number(current()/@first)]"/>
                    <tr class="failure">
                      <td class="failure-class"><xsl:value-of select="@class"/></td>
                      <td class="failure-oid oid"><xsl:value-of select="@oid"/></td>
                      <td class="failure-name"><xsl:value-of select="@name"/></td>
                      <td class="failure-first"><a href="#run-{@first}"><xsl:value-of select="concat(@first, ' (', $first/@report, ')')"/></a></td>
                      <td class="failure-runs count"><xsl:value-of select="@runs"/></td>
                    </tr>
                  </xsl:for-each>
                </tbody>
              </table>
            </xsl:when>
            <xsl:otherwise><p class="empty">No object failed in the latest run and in a run before it.</p></xsl:otherwise>
          </xsl:choose>
        </section>
        <footer class="foot">
          <xsl:text>Made from the reports by the TarvelModel report style sheet.</xsl:text>
        </footer>
        <xsl:call-template name="script"/>
      </body>
    </html>
  </xsl:template>

  <!-- The errors (fatal and error notifications) and the warnings of each
       run as two lines in inline SVG, a point per run. -->
  <xsl:template name="history-chart">
    <xsl:variable name="runs" select="tp:Run"/>
    <xsl:variable name="maxErrors">
      <xsl:for-each select="$runs">
        <xsl:sort select="number(@Fatal) + number(@Error)" data-type="number" order="descending"/>
        <xsl:if test="position() = 1"><xsl:value-of select="number(@Fatal) + number(@Error)"/></xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="maxWarnings">
      <xsl:for-each select="$runs">
        <xsl:sort select="number(@Warning)" data-type="number" order="descending"/>
        <xsl:if test="position() = 1"><xsl:value-of select="number(@Warning)"/></xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="top" select="(number($maxErrors) &gt; number($maxWarnings)) * number($maxErrors)
                                     + not(number($maxErrors) &gt; number($maxWarnings)) * number($maxWarnings)"/>
    <xsl:variable name="max" select="$top + ($top = 0)"/>
    <xsl:variable name="n" select="count($runs)"/>
    <xsl:variable name="step" select="560 div ($n - 1 + ($n = 1))"/>
    <xsl:variable name="every" select="ceiling($n div 12)"/>
    <svg xmlns="http://www.w3.org/2000/svg" class="chart history-chart" width="660" height="210" viewBox="0 0 660 210"
         role="img" aria-label="Errors and warnings per run">
      <line x1="60" y1="170" x2="640" y2="170" stroke="#b5bcc6"/>
      <line x1="60" y1="20" x2="60" y2="170" stroke="#b5bcc6"/>
      <text x="54" y="174" font-size="11" fill="#555" text-anchor="end">0</text>
      <text x="54" y="24" font-size="11" fill="#555" text-anchor="end"><xsl:value-of select="format-number($max, '#,##0')"/></text>
      <polyline class="line-errors" fill="none" stroke="#d12a2a" stroke-width="2">
        <xsl:attribute name="points">
          <xsl:for-each select="$runs">
            <xsl:value-of select="concat(round(70 + (position() - 1) * $step), ',', round(170 - 150 * (number(@Fatal) + number(@Error)) div $max), ' ')"/>
          </xsl:for-each>
        </xsl:attribute>
      </polyline>
      <polyline class="line-warnings" fill="none" stroke="#e09b00" stroke-width="2" stroke-dasharray="6 3">
        <xsl:attribute name="points">
          <xsl:for-each select="$runs">
            <xsl:value-of select="concat(round(70 + (position() - 1) * $step), ',', round(170 - 150 * number(@Warning) div $max), ' ')"/>
          </xsl:for-each>
        </xsl:attribute>
      </polyline>
      <xsl:for-each select="$runs">
        <xsl:variable name="x" select="round(70 + (position() - 1) * $step)"/>
        <xsl:variable name="errors" select="number(@Fatal) + number(@Error)"/>
        <circle class="point-errors" cx="{$x}" cy="{round(170 - 150 * $errors div $max)}" r="3.5" fill="#d12a2a">
          <title><xsl:value-of select="concat('Run ', @n, ': ', $errors, ' error')"/><xsl:if test="$errors != 1">s</xsl:if></title>
        </circle>
        <rect class="point-warnings" x="{$x - 3}" y="{round(170 - 150 * number(@Warning) div $max) - 3}" width="6" height="6" fill="#e09b00">
          <title><xsl:value-of select="concat('Run ', @n, ': ', @Warning, ' warning')"/><xsl:if test="number(@Warning) != 1">s</xsl:if></title>
        </rect>
        <xsl:if test="(position() - 1) mod $every = 0 or position() = last()">
          <text x="{$x}" y="186" font-size="11" fill="#555" text-anchor="middle"><xsl:value-of select="@n"/></text>
        </xsl:if>
      </xsl:for-each>
      <text x="350" y="204" font-size="11" fill="#555" text-anchor="middle">Run</text>
      <line x1="470" y1="8" x2="490" y2="8" stroke="#d12a2a" stroke-width="2"/>
      <text x="494" y="12" font-size="11" fill="#333">Errors</text>
      <line x1="550" y1="8" x2="570" y2="8" stroke="#e09b00" stroke-width="2" stroke-dasharray="6 3"/>
      <text x="574" y="12" font-size="11" fill="#333">Warnings</text>
    </svg>
  </xsl:template>

  <!-- ==== Values and labels ============================================= -->

  <!-- The value(s) of a metric element: its "value" attribute, or one per
       "value" child (multi-valued metrics), separated by commas. -->
  <xsl:template name="values">
    <xsl:choose>
      <xsl:when test="@isSet = 'F'"><span class="empty">not set</span></xsl:when>
      <xsl:when test="@value">
        <xsl:value-of select="@value"/>
        <xsl:if test="@local">
          <xsl:text> (</xsl:text><xsl:value-of select="@local"/><xsl:text>)</xsl:text>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="value">
          <xsl:if test="position() &gt; 1"><xsl:text>, </xsl:text></xsl:if>
          <xsl:value-of select="@value"/>
          <xsl:if test="@local">
            <xsl:text> (</xsl:text><xsl:value-of select="@local"/><xsl:text>)</xsl:text>
          </xsl:if>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The label of a metric or option: its national-language label, else
       its name in words ("ElapsedSeconds" reads "Elapsed seconds"). -->
  <xsl:template name="label">
    <xsl:choose>
      <xsl:when test="string(@nls) != ''"><xsl:value-of select="@nls"/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="words">
          <xsl:with-param name="text" select="string(@Name)"/>
          <xsl:with-param name="first" select="true()"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Splits a name in mixed case into words: a capital that follows a small
       letter or a digit starts a new, lower-case word. -->
  <xsl:template name="words">
    <xsl:param name="text"/>
    <xsl:param name="first"/>
    <xsl:param name="previous" select="''"/>
    <xsl:if test="$text != ''">
      <xsl:variable name="c" select="substring($text, 1, 1)"/>
      <xsl:variable name="isUpper" select="contains($upper, $c)"/>
      <xsl:variable name="afterWord" select="$previous != '' and (contains($lower, $previous) or contains('0123456789', $previous))"/>
      <xsl:choose>
        <xsl:when test="$c = '_'"><xsl:text> </xsl:text></xsl:when>
        <xsl:when test="$isUpper and $afterWord">
          <xsl:text> </xsl:text>
          <xsl:value-of select="translate($c, $upper, $lower)"/>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="$c"/></xsl:otherwise>
      </xsl:choose>
      <xsl:call-template name="words">
        <xsl:with-param name="text" select="substring($text, 2)"/>
        <xsl:with-param name="first" select="false()"/>
        <xsl:with-param name="previous" select="$c"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ==== Style and script ============================================== -->

  <xsl:template name="style">
    <style type="text/css"><![CDATA[
:root { --ink: #1f2933; --muted: #6b7785; --line: #d9dee5; --head: #eef2f6; --accent: #2b5f8a; }
* { box-sizing: border-box; }
body { font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
       margin: 0; color: var(--ink); background: #f6f8fa; }
header.top { background: #1f3b57; color: #fff; padding: 14px 28px; display: flex; align-items: center;
             gap: 24px; flex-wrap: wrap; }
header.top h1 { font-size: 20px; margin: 0; font-weight: 600; }
header.top .overall { margin: 0; font-size: 15px; }
section, nav#contents { background: #fff; margin: 16px 28px; padding: 12px 20px 16px; border: 1px solid var(--line);
                        border-radius: 8px; }
h2 { font-size: 17px; margin: 4px 0 12px; color: var(--accent); }
h3 { font-size: 15px; margin: 14px 0 6px; }
h4 { font-size: 13px; margin: 12px 0 4px; color: var(--muted); text-transform: uppercase; letter-spacing: .04em; }
a { color: #1d62a8; text-decoration: none; }
a:hover { text-decoration: underline; }
table { border-collapse: collapse; margin: 4px 0 10px; font-size: 13px; }
th, td { border: 1px solid var(--line); padding: 3px 8px; text-align: left; vertical-align: top; }
thead th { background: var(--head); font-weight: 600; position: sticky; top: 0; }
caption { text-align: left; font-weight: 600; padding: 4px 0; }
tbody tr:nth-child(even) { background: #fafbfc; }
tr:target, tr.target { outline: 2px solid #f0b400; background: #fff8d8 !important; }
.muted { color: var(--muted); }
.empty { color: var(--muted); font-style: italic; }
.oid { font-family: ui-monospace, "SFMono-Regular", Menlo, Consolas, monospace; font-size: 12px; }
.count { text-align: right; font-variant-numeric: tabular-nums; }
.badge { display: inline-block; padding: 1px 10px; border-radius: 10px; font-weight: 600; font-size: 13px;
         border: 1px solid transparent; }
.status-Succeeded { color: #12632b; }
.status-Warning { color: #8a5300; }
.status-Error, .status-Abort { color: #a50e0e; }
.badge.status-Succeeded { background: #dff4e4; border-color: #9fd5ad; }
.badge.status-Succeeded::before { content: "\2714\00a0"; }
.badge.status-Warning { background: #fff0cc; border-color: #f0c96a; }
.badge.status-Warning::before { content: "\26a0\00a0"; }
.badge.status-Error { background: #fde0e0; border-color: #ef9a9a; }
.badge.status-Error::before, .badge.status-Abort::before { content: "\2716\00a0"; }
.badge.status-Abort { background: #a50e0e; color: #fff; }
.badge.status-none { background: #eceff3; color: var(--muted); }
.cards { display: flex; flex-wrap: wrap; gap: 12px; }
.card { border: 1px solid var(--line); border-radius: 8px; padding: 8px 14px; min-width: 220px; background: #fbfcfd; }
.card-kind { font-size: 11px; text-transform: uppercase; letter-spacing: .06em; color: var(--muted); }
.card-name { font-size: 16px; font-weight: 600; margin-bottom: 4px; }
.card-metrics { display: grid; grid-template-columns: auto auto; gap: 0 12px; margin: 8px 0 0; font-size: 13px; }
.card-metrics dt { color: var(--muted); }
.card-metrics dd { margin: 0; font-weight: 600; }
.problems { margin: 12px 0 0; padding: 6px 14px; border-radius: 6px; background: #fdf0f0; border-left: 4px solid #d12a2a; }
.problems h3 { margin: 2px 0 4px; font-size: 13px; color: #a50e0e; }
.problems ul { margin: 0; padding: 0; list-style: none; }
.problems li { margin: 3px 0; }
li.sev-Fatal .sev-tag { background: #7a0010; color: #fff; }
li.sev-Error .sev-tag { background: #d12a2a; color: #fff; }
.panels { display: flex; flex-wrap: wrap; gap: 12px 28px; margin-top: 8px; }
.panel h3 { font-size: 13px; color: var(--muted); margin: 8px 0 4px; }
table.counts th, table.breakdown th { background: none; font-weight: normal; }
table.breakdown td.bar-cell { width: 90px; border-left: none; }
.bar { display: block; height: 10px; min-width: 2px; background: #6f9fcc; border-radius: 2px; }
svg.chart { display: block; }
table.notifications tbody tr.sev-Fatal { background: #fbd5d8; }
table.notifications tbody tr.sev-Error { background: #fdeaea; }
.sev-tag { display: inline-block; min-width: 64px; padding: 0 6px; border-radius: 4px; font-weight: 600;
           font-size: 12px; text-align: center; background: #eceff3; color: #4a5561; }
tr.sev-Fatal .sev-tag { background: #7a0010; color: #fff; }
tr.sev-Error .sev-tag { background: #d12a2a; color: #fff; }
tr.sev-Warning .sev-tag { background: #ffe3a3; color: #6b4100; }
tr.sev-Info .sev-tag { background: #d6e8fb; color: #1d5a96; }
.tag { display: inline-block; padding: 0 6px; margin-right: 4px; border-radius: 4px; font-size: 11px;
       background: #eceff3; color: var(--muted); }
.tag-locked { background: #37474f; color: #fff; }
.tag-changed { background: #e3effa; color: #1d5a96; }
.tag-flag { background: #f3e8ff; color: #5b2a86; margin-left: 4px; }
tr.locked td.option-name { font-weight: 600; }
.more { margin: 2px 0 12px; padding: 6px 10px; background: #fff8e1; border-left: 4px solid #f0b400; }
nav#contents > ol { margin: 0; padding: 0; list-style: none; display: flex; flex-wrap: wrap; gap: 4px 28px; }
nav#contents ol ol { display: inline; list-style: none; padding: 0; margin: 0 0 0 6px; }
nav#contents ol ol li { display: inline; margin-right: 8px; font-size: 13px; }
nav#contents ol ol li::before { content: "\00b7\00a0"; color: var(--muted); }
.block { margin-bottom: 12px; }
.attribute { display: inline-block; margin-right: 12px; }
.controls { display: flex; gap: 8px; align-items: center; flex-wrap: wrap; margin: 6px 0 4px; font-size: 13px; }
.controls input, .controls select, .controls button { font: inherit; padding: 2px 6px; }
.controls .pager-info { color: var(--muted); }
footer.foot { margin: 8px 28px 24px; color: var(--muted); font-size: 12px; }
@media print { .controls { display: none; } tr[hidden] { display: table-row !important; } }
]]></style>
  </xsl:template>

  <!-- Pages every table of class "paged" (100 rows a page) and filters it by
       text and by the value in the rows' data-kind (operation, severity). -->
  <xsl:template name="script">
    <script type="text/javascript"><![CDATA[
(function () {
  "use strict";
  var PAGE = 100;
  var pagers = [];
  function el(tag, attrs, text) {
    var e = document.createElement(tag);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function Pager(table) {
    var self = this;
    this.table = table;
    this.rows = Array.prototype.slice.call(table.tBodies[0].rows);
    this.texts = null;
    this.shown = this.rows;
    this.page = 0;
    var bar = el("div", {"class": "controls"});
    this.filter = el("input", {"type": "search", "placeholder": "Filter rows", "aria-label": "Filter rows"});
    bar.appendChild(this.filter);
    var kindName = table.getAttribute("data-kind");
    var kinds = {}, list = [];
    this.rows.forEach(function (r) {
      var k = r.getAttribute("data-kind");
      if (k !== null && !kinds[k]) { kinds[k] = 1; list.push(k); }
    });
    this.kind = null;
    if (kindName && list.length > 1) {
      this.kind = el("select", {"aria-label": kindName});
      this.kind.appendChild(el("option", {"value": ""}, "Every " + kindName.toLowerCase()));
      list.forEach(function (k) { self.kind.appendChild(el("option", {"value": k}, k === "" ? "(none)" : k)); });
      bar.appendChild(this.kind);
      this.kind.addEventListener("change", function () { self.apply(); });
    }
    this.prev = el("button", {"type": "button"}, "\u2039 Previous");
    this.next = el("button", {"type": "button"}, "Next \u203a");
    this.info = el("span", {"class": "pager-info"});
    bar.appendChild(this.prev);
    bar.appendChild(this.info);
    bar.appendChild(this.next);
    table.parentNode.insertBefore(bar, table);
    var timer = 0;
    this.filter.addEventListener("input", function () {
      clearTimeout(timer);
      timer = setTimeout(function () { self.apply(); }, 120);
    });
    this.prev.addEventListener("click", function () { self.show(self.page - 1); });
    this.next.addEventListener("click", function () { self.show(self.page + 1); });
    table.setAttribute("data-paged", "true");
    this.show(0);
  }
  Pager.prototype.apply = function () {
    var q = this.filter.value.trim().toLowerCase();
    // The first choice is every value; the others are the rows' values.
    var k = this.kind && this.kind.selectedIndex > 0 ? this.kind.value : null;
    if (q && !this.texts) this.texts = this.rows.map(function (r) { return r.textContent.toLowerCase(); });
    var texts = this.texts;
    this.shown = this.rows.filter(function (r, i) {
      if (k !== null && r.getAttribute("data-kind") !== k) return false;
      return !q || texts[i].indexOf(q) >= 0;
    });
    this.show(0);
  };
  Pager.prototype.pages = function () { return Math.max(1, Math.ceil(this.shown.length / PAGE)); };
  Pager.prototype.show = function (page) {
    var pages = this.pages();
    this.page = Math.min(Math.max(page, 0), pages - 1);
    var from = this.page * PAGE, to = from + PAGE;
    var visible = new Set(this.shown.slice(from, to));
    this.rows.forEach(function (r) { r.hidden = !visible.has(r); });
    this.prev.disabled = this.page === 0;
    this.next.disabled = this.page >= pages - 1;
    var n = this.shown.length;
    this.info.textContent = "Page " + (this.page + 1) + " of " + pages + " \u00b7 " +
      (n === 0 ? "no row" : "rows " + (from + 1) + "\u2013" + Math.min(to, n) + " of " + n.toLocaleString("en"));
  };
  // Brings a row that a link points at onto the page that holds it.
  Pager.prototype.reveal = function (row) {
    var at = this.shown.indexOf(row);
    if (at < 0) {
      this.filter.value = "";
      if (this.kind) this.kind.selectedIndex = 0;
      this.shown = this.rows;
      at = this.rows.indexOf(row);
    }
    this.show(Math.floor(at / PAGE));
  };
  function follow() {
    var id = decodeURIComponent(location.hash.slice(1));
    if (!id) return;
    var target = document.getElementById(id);
    var old = document.querySelector("tr.target");
    if (old) old.classList.remove("target");
    if (!target || target.tagName !== "TR") return;
    pagers.forEach(function (p) { if (p.table.contains(target)) p.reveal(target); });
    target.classList.add("target");
    target.scrollIntoView({block: "center"});
  }
  function start() {
    Array.prototype.forEach.call(document.querySelectorAll("table.paged"), function (t) {
      if (t.tBodies.length) pagers.push(new Pager(t));
    });
    window.addEventListener("hashchange", follow);
    follow();
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
]]></script>
  </xsl:template>

</xsl:stylesheet>
